#pragma once
// The renderer's promise about files: it never destroys one. Every file it names is checked
// before any audio is rendered (the outputs are not the inputs or each other, by file identity
// rather than by spelling; every output's folder exists and takes a new file); every output is
// written to a hidden temporary file beside its target and renamed into place only when every
// output has been written, flushed and closed without error. Temporary files are removed on
// every error path and when the renderer is interrupted (SIGINT, SIGTERM).

#include <string>
#include <vector>

namespace zephyl::render {

// A request that cannot be carried out, in words for the user; nothing has been written.
struct Failure {
    std::string message;
};

// One file the renderer reads or writes, as named on the command line.
struct NamedFile {
    std::string role; // "the input", "the output", "the --chunk file", "the --save-chunk file"
    std::string path;
    bool written;
};

// Throws Failure when a written file is the same file as any other named file (also through
// another path, a symbolic or a hard link), or when a written file cannot be created where it
// is named: a missing folder, a folder or device in its place; or when a written file exists
// read-only and replaceReadOnly (--force) is not given.
void checkFiles(const std::vector<NamedFile>& files, bool replaceReadOnly);

// Removes every registered temporary file on SIGINT and SIGTERM, says so on standard error and
// ends the process by the same signal; a write past a file-size limit becomes an error instead
// of a signal. Call once before the first temporary file is created.
void installInterruptCleanup();

// An output on its way to its target: a temporary file beside it, opened for writing.
class PendingOutput {
  public:
    // Creates the temporary file; throws Failure naming the reason.
    explicit PendingOutput(std::string targetPath);
    ~PendingOutput(); // closes and removes the temporary file unless it was committed
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    int descriptor() const { return fd; }
    const std::string& target() const { return targetPath; }
    // Writes bytes at the current position; throws Failure with the system's reason.
    void write(const std::string& bytes);
    // Flushes the file to the disk and closes it; throws Failure if anything failed.
    void finish();

    // Renames every finished output into place, signals held off while doing so. Throws Failure
    // if a rename fails (the outputs renamed before it stay in place).
    static void commitAll(const std::vector<PendingOutput*>& outputs);

  private:
    std::string targetPath;
    std::string tempPath;
    int fd = -1;
    bool committed = false;
};

// "No space left on device" and the like for errno value e.
std::string systemReason(int e);

} // namespace zephyl::render
