// Ask where to save a report; the first filter's extension is the default.
//   node examples/save-file.js [default folder]
const { pickSaveFile } = require('..');

const filters = [
  { name: 'CSV table', extensions: 'csv' },
  { name: 'Text', extensions: 'txt' },
];

pickSaveFile(filters, process.argv[2], 'report', 'Save the report as')
  .then((path) => console.log('pickSaveFile ->', path ?? 'cancelled'))
  .catch((error) => console.error('pickSaveFile failed:', error.message));
