// ES module entry: the same five function objects as the CommonJS entry.
import tessaly from './index.js';

export const {
  pickFile,
  pickFiles,
  pickDirectory,
  pickDirectories,
  pickSaveFile,
} = tessaly;
export default tessaly;
