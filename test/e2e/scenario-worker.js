'use strict';
// A Worker of scenario-runner.js in node.exe: loads the module in its own
// environment, makes one call and posts what it settled with.

const { parentPort, workerData } = require('node:worker_threads');
const { makeCall } = require('./scenario-call');

const tessaly = require(workerData.module);
const { promise, describe } = makeCall(tessaly, workerData.spec);
promise.then((value) => parentPort.postMessage({ value }),
  (error) => parentPort.postMessage({ error: describe(error) }));
