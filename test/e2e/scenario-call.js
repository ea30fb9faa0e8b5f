'use strict';
// Makes one call of a scenario inside node.exe from its JSON description.
// Signals and window handles cannot travel as JSON, so the options object
// is built here and put at the function's options position, after its last
// positional argument.
//
// showMessageBox takes its options object as its one argument.
//
//   { fn, args,
//     signal?: 'open'       an AbortController's signal, aborted on command
//            | 'at-once'    ... aborted right after the call, in its tick
//            | 'aborted',   ... aborted before the call
//     reason?: 'default',   abort() without a reason (else an Error of ours)
//     owner?: { bigint: 'N' } | { buffer: 'N' }   the handle N (decimal) as
//                           a bigint or as the 8 bytes of a Buffer }

const OPTIONS_AT = { pickFile: 5, pickFiles: 5, pickDirectory: 4,
  pickDirectories: 4, pickSaveFile: 6 };

function ownerOf(owner) {
  if (owner.bigint !== undefined) return BigInt(owner.bigint);
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64LE(BigInt(owner.buffer));
  return bytes;
}

// Returns { promise, abort, describe }; throws what the call throws.
// `abort()` aborts the call's signal; `describe(error)` is what the call was
// rejected with, in a form JSON keeps apart.
function makeCall(tessaly, spec) {
  const controller = spec.signal ? new AbortController() : null;
  const abort = () => controller.abort(spec.reason === 'default' ? undefined
    : new Error(`${spec.fn} aborted by the driver`));
  const args = [...spec.args];
  if (spec.fn === 'showMessageBox') {
    // Its one argument is the options object: signal and owner go into it.
    args[0] = { ...args[0], ...(controller && { signal: controller.signal }),
      ...(spec.owner && { owner: ownerOf(spec.owner) }) };
  } else if (controller || spec.owner) {
    if (args.length > OPTIONS_AT[spec.fn]) {
      throw new Error(`${spec.fn}: more arguments than positions`);
    }
    args.length = OPTIONS_AT[spec.fn];  // the rest undefined
    args.push({
      ...(controller && { signal: controller.signal }),
      ...(spec.owner && { owner: ownerOf(spec.owner) }),
    });
  }
  if (spec.signal === 'aborted') abort();
  const promise = tessaly[spec.fn](...args);
  if (spec.signal === 'at-once') abort();
  const describe = (error) => ({
    name: error.name, message: error.message, code: error.code ?? null,
    isError: error instanceof Error,
    causeIsReason: controller !== null &&
      error.cause === controller.signal.reason,
    causeName: error.cause?.name ?? null,
  });
  return { promise, abort, describe };
}

module.exports = { makeCall };
