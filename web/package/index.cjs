// The package from CommonJS: the WebAssembly core loads asynchronously, so require("hyconv")
// gives load(), whose promise resolves to the same calls as the ES module's.
//   const { load } = require("hyconv");
//   load().then(({ convert }) => console.log(convert("unicode", "iso9985", "Երևան")));
"use strict";

let loading = null;

/** The package's calls, once the WebAssembly core is ready (the same promise every time). */
exports.load = function load() {
  if (loading === null) loading = import("./index.js");
  return loading;
};
