// Compiled with `tsc --noEmit --strict` against the package's declarations:
// the calls a user writes must type-check, and misuses must not.
import {
  pickDirectories,
  pickDirectory,
  pickFile,
  pickFiles,
  pickSaveFile,
  showMessageBox,
  type Choice,
  type MessageBoxResult,
  type DialogOptions,
  type Filter,
  type PathDetails,
  type PathsDetails,
} from 'tessaly';

const filters: readonly Filter[] = [
  {name: 'Images', extensions: 'png,jpg'},
  {name: 'Text', extensions: 'txt'},
];

async function main(): Promise<void> {
  const file: string | null = await pickFile(filters, 'C:/Users', 'Open');
  const files: string[] | null = await pickFiles([], undefined, 'Open many');
  const folder: string | null = await pickDirectory();
  const folders: string[] | null = await pickDirectories('D:/', 'Pick', 'Use');
  const target: string | null =
      await pickSaveFile(filters, 'C:/out', 'report.txt', 'Save', 'Save', 'No');
  const controller = new AbortController();
  const aborted: string | null = await pickFile(filters, undefined, undefined,
      undefined, undefined, {signal: controller.signal});
  await pickDirectory(undefined, 'Export to', undefined, undefined,
                      {owner: 0x1234n});
  await pickSaveFile([], undefined, 'a.txt', undefined, undefined, undefined,
                     {owner: new Uint8Array(8), signal: controller.signal});
  await pickFiles([], undefined, undefined, undefined, undefined, {});
  console.log(aborted);

  // The further settings keep the plain form unless they ask for details.
  const hidden: string | null = await pickFile(filters, undefined, undefined,
      undefined, undefined, {showHidden: true, filterIndex: 1,
        rememberAs: 'import', addToRecent: false});
  const saved: string | null = await pickSaveFile(filters, undefined, 'a.txt',
      undefined, undefined, undefined, {overwritePrompt: false,
        details: false});
  console.log(hidden, saved);

  // The object form: with details, the path and the filter.
  const detailed = await pickFile(filters, undefined, undefined, undefined,
      undefined, {details: true});
  if (detailed !== null) {
    const path: string = detailed.path;
    const index: number | null = detailed.filterIndex;
    console.log(path, index, detailed.choices);
  }
  const several: PathsDetails | null = await pickDirectories(undefined,
      undefined, undefined, undefined, {details: true});
  if (several !== null) several.paths.forEach((p) => p.length);

  // With choices, their states are always there.
  const choices: Choice[] = [
    {id: 'readOnly', label: 'Read-only', value: true},
    {id: 'format', label: 'Format', values: [{id: 'csv', label: 'CSV'}],
     value: 'csv'},
  ];
  const chosen = await pickSaveFile(filters, undefined, 'a.csv', undefined,
      undefined, undefined, {choices});
  if (chosen !== null) {
    const state: boolean | string = chosen.choices['readOnly'];
    console.log(chosen.path, chosen.filterIndex, state);
  }
  const picked = await pickFiles(filters, undefined, undefined, undefined,
      undefined, {choices, details: true});
  if (picked !== null) console.log(picked.paths, picked.choices['format']);

  // Options whose form is not known where they are written: either form.
  const someOptions: DialogOptions = {details: Math.random() > 0.5};
  const either: string | PathDetails | null = await pickDirectory(undefined,
      undefined, undefined, undefined, someOptions);
  console.log(either);
  if (file !== null) file.toUpperCase();
  if (files !== null) files.forEach((f) => f.length);
  console.log(folder, folders, target);

  // @ts-expect-error: the filters are required
  await pickFile();
  // @ts-expect-error: a filter needs its extensions
  await pickFile([{name: 'Images'}]);
  // @ts-expect-error: text arguments are strings
  await pickDirectory(42);
  // @ts-expect-error: the owner is a handle's bytes or a bigint
  await pickFiles([], undefined, undefined, undefined, undefined, {owner: 42});
  const notASignal = {signal: true};
  // @ts-expect-error: the signal is an AbortSignal
  await pickDirectories(undefined, 'Pick', 'Use', 'No', notASignal);
  // @ts-expect-error: one path may be null, never a list
  const wrong: string[] = await pickFile(filters);
  console.log(wrong);
  // @ts-expect-error: the plain call's result is a path, not the object form
  const notDetails: PathDetails | null = await pickFile(filters);
  console.log(notDetails);
  // @ts-expect-error: with details the result is the object form, no path
  const notPlain: string | null = await pickSaveFile(filters, undefined,
      undefined, undefined, undefined, undefined, {details: true});
  console.log(notPlain);
  const plainResult = await pickFiles(filters);
  // @ts-expect-error: a plain call's result has no paths field
  if (plainResult !== null) console.log(plainResult.paths);
  // @ts-expect-error: a choice's id is a string
  const numberId: Choice = {id: 1, label: 'One'};
  // @ts-expect-error: a list's values are objects with an id and a label
  const textValues: Choice = {id: 'a', label: 'A', values: ['x']};
  // @ts-expect-error: a check box's value is a boolean
  const textCheck: Choice = {id: 'a', label: 'A', value: 'yes'};
  console.log(numberId, textValues, textCheck);
  const wrongHidden = {showHidden: 1};
  // @ts-expect-error: showHidden is a boolean
  await pickFile([], undefined, undefined, undefined, undefined, wrongHidden);

  // Message boxes: Electron's fields, and the answer.
  const answer: MessageBoxResult = await showMessageBox({
    type: 'question', title: 'Unsaved changes', message: 'Save?',
    detail: 'Changes are lost otherwise.', buttons: ['Save', 'Cancel'],
    defaultId: 0, cancelId: 1, checkboxLabel: 'Always',
    checkboxChecked: false, signal: controller.signal, owner: 0x1234n});
  const index: number = answer.response;
  const ticked: boolean = answer.checkboxChecked;
  await showMessageBox({message: 'Done.'});
  console.log(index, ticked);
  // @ts-expect-error: the message is required
  await showMessageBox({title: 'No message'});
  // @ts-expect-error: the type is one of the five names
  await showMessageBox({message: 'm', type: 'fatal'});
  // @ts-expect-error: buttons are labels
  await showMessageBox({message: 'm', buttons: [1, 2]});
  // @ts-expect-error: the answer's response is a number
  const textResponse: string = (await showMessageBox({message: 'm'})).response;
  console.log(textResponse);
}

void main();
