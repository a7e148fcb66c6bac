#pragma once
// The desktop program: parses the flags, opens the saved data, starts the window or the headless
// driver, runs frames until quit and writes the report.
namespace rushstop {

// Returns the process exit code: 0 on a normal quit, 2 on wrong flags, 1 when start-up failed,
// 3 when the autoplayed level stalled.
int RunApp(int argc, char** argv);

}  // namespace rushstop
