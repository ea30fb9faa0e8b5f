// Compiled with `tsc --noEmit --strict` against the package's declarations:
// the calls a user writes must type-check, and misuses must not.
import {
  pickDirectories,
  pickDirectory,
  pickFile,
  pickFiles,
  pickSaveFile,
  type Filter,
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
  if (file !== null) file.toUpperCase();
  if (files !== null) files.forEach((f) => f.length);
  console.log(folder, folders, target);

  // @ts-expect-error: the filters are required
  await pickFile();
  // @ts-expect-error: a filter needs its extensions
  await pickFile([{name: 'Images'}]);
  // @ts-expect-error: text arguments are strings
  await pickDirectory(42);
  // @ts-expect-error: one path may be null, never a list
  const wrong: string[] = await pickFile(filters);
  console.log(wrong);
}

void main();
