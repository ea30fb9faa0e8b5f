// Ask before closing a document with unsaved changes.
//   node examples/message-box.js
const { showMessageBox } = require('..');

const buttons = ['Save', "Don't save", 'Cancel'];

showMessageBox({
  type: 'question',
  title: 'Unsaved changes',
  message: 'Save the changes to report.csv?',
  detail: 'Your changes are lost if you do not save them.',
  buttons,
  defaultId: 0,
  cancelId: 2,
  checkboxLabel: 'Do not ask again',
})
  .then(({ response, checkboxChecked }) => console.log('showMessageBox ->',
    buttons[response], checkboxChecked ? '(do not ask again)' : ''))
  .catch((error) => console.error('showMessageBox failed:', error.message));
