// Pick several folders to watch.
//   node examples/pick-directories.js [default folder]
const { pickDirectories } = require('..');

pickDirectories(process.argv[2], 'Folders to watch', 'Watch')
  .then((paths) => console.log('pickDirectories ->', paths ?? 'cancelled'))
  .catch((error) => console.error('pickDirectories failed:', error.message));
