// Open several files at once.
//   node examples/pick-files.js [default folder]
const { pickFiles } = require('..');

pickFiles([{ name: 'Text', extensions: 'txt,md' }], process.argv[2], 'Choose the notes to merge')
  .then((paths) => console.log('pickFiles ->', paths ?? 'cancelled'))
  .catch((error) => console.error('pickFiles failed:', error.message));
