// Pick one folder, with labels of our own.
//   node examples/pick-directory.js [default folder]
const { pickDirectory } = require('..');

pickDirectory(process.argv[2], 'Where should the export go?', 'Export here', 'Not now')
  .then((path) => console.log('pickDirectory ->', path ?? 'cancelled'))
  .catch((error) => console.error('pickDirectory failed:', error.message));
