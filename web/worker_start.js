// The start of the page's worker, before the compiled module: the minimal
// runtime keeps its WebAssembly on an object named Module, which a page
// would make for it; in a worker nothing has, so it is made here.
Module = {};
