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
  const controller = new AbortController();
  const aborted: string | null = await pickFile(filters, undefined, undefined,
      undefined, undefined, {signal: controller.signal});
  await pickDirectory(undefined, 'Export to', undefined, undefined,
                      {owner: 0x1234n});
  await pickSaveFile([], undefined, 'a.txt', undefined, undefined, undefined,
                     {owner: new Uint8Array(8), signal: controller.signal});
  await pickFiles([], undefined, undefined, undefined, undefined, {});
  console.log(aborted);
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
}

void main();
