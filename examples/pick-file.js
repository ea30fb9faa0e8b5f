// Open one existing file, offering images first.
//   node examples/pick-file.js [default folder]
const { pickFile } = require('..');

const filters = [
  { name: 'Images', extensions: 'png,jpg,gif' },
  { name: 'Text', extensions: 'txt,md' },
];

pickFile(filters, process.argv[2], 'Open a picture or a note', 'Open it', 'Never mind')
  .then((path) => console.log('pickFile ->', path ?? 'cancelled'))
  .catch((error) => console.error('pickFile failed:', error.message));
