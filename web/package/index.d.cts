/** The package from CommonJS: load() resolves to the ES module's calls once the WebAssembly core
 * is ready. */
export function load(): Promise<typeof import("./index.js")>;
