#pragma once
// Options the build passes to a test executable after GoogleTest's own, as
// --name=value (for instance --program=/path/to/opros).

#include <string>

namespace e2e {

// Takes the --name=value options out of argv; GoogleTest has already removed
// its own. Called by the shared main.
void parseArguments(int argc, char** argv);

// The value of --name=value; an empty string when it was not given.
const std::string& argument(const std::string& name);

}  // namespace e2e
