#pragma once

#include <ostream>

// Fetches the running map kit's package catalog, downloads the "monaco" package through the
// download manager into the library folder and reports it in one line on `out`. The save
// call installs nothing: the package's files stay in Library/monaco. Returns the process's
// exit status; problems go to `err`.
int downloadDemoMapPackage(std::ostream& out, std::ostream& err);
