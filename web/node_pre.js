// cellan.js sees node's environment, as a native program sees its own
// (emscripten otherwise gives the program a fixed one of its own).
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  Object.assign(ENV, process.env);
});
