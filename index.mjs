// ES module entry: the same six function objects as the CommonJS entry.
import tessaly from './index.js';

export const {
  pickFile,
  pickFiles,
  pickDirectory,
  pickDirectories,
  pickSaveFile,
  showMessageBox,
} = tessaly;
export default tessaly;
