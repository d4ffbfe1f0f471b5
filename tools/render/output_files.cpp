#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace zephyl::render {

namespace {

// The temporary files of this run, kept where the signal handler can reach them without
// allocating: fixed buffers, published by a count that is raised only after a path is complete.
constexpr int kMaxTemporaries = 4;
constexpr size_t kMaxPath = 4096;
char gTemporaries[kMaxTemporaries][kMaxPath];
std::atomic<int> gTemporaryCount{0};

bool registerTemporary(const std::string& path) {
    const int slot = gTemporaryCount.load();
    if (slot >= kMaxTemporaries || path.size() >= kMaxPath) return false; // the renderer makes two
    std::memcpy(gTemporaries[slot], path.c_str(), path.size() + 1);
    gTemporaryCount.store(slot + 1);
    return true;
}

extern "C" void removeTemporariesAndDie(int signalNumber) {
    const int count = gTemporaryCount.load();
    for (int i = 0; i < count; ++i)
        unlink(gTemporaries[i]); // a committed or removed file is simply not there any more
    static const char kMessage[] = "\nzephyl-render: interrupted; no file was written or changed\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string newName; // empty for an existing file; else the name inside the folder above
    bool operator==(const Identity&) const = default;
};

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Which file a path names: an existing file by its device and inode (so "a/../a/x.wav", links
// and "./x.wav" all come out the same), a file still to be made by its folder and name.
Identity identityOf(const NamedFile& file, bool replaceReadOnly) {
    struct stat st {};
    if (::stat(file.path.c_str(), &st) == 0) {
        if (file.written && S_ISDIR(st.st_mode))
            throw Failure{file.path + " is a folder; give " + file.role + " a file name"};
        if (file.written && !S_ISREG(st.st_mode))
            throw Failure{file.path + " is not an ordinary file (a device, pipe or socket); give " +
                          file.role + " the name of a file"};
        // The output is renamed into place, which the folder's permissions allow even for a
        // file its owner made read-only to keep it. No write bit at all counts too, so that
        // root, whom access() lets write anything, keeps the same rule.
        const bool readOnly =
            ::access(file.path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (file.written && readOnly && !replaceReadOnly)
            throw Failure{file.path + " is read-only; give --force to replace it, or choose another name for " +
                          file.role};
        return {st.st_dev, st.st_ino, {}};
    }
    const int e = errno;
    if (e == ENOENT && !file.written) throw Failure{file.role + " " + file.path + " was not found"};
    if (e != ENOENT || !file.written)
        throw Failure{"cannot use " + file.path + " as " + file.role + ": " + systemReason(e)};
    const std::string name = fs::path(file.path).filename().string();
    if (name.empty() || name == "." || name == "..")
        throw Failure{file.path + " names a folder; give " + file.role + " a file name"};
    const std::string folder = folderOf(file.path);
    if (::stat(folder.c_str(), &st) != 0) {
        const int fe = errno;
        if (fe == ENOENT) throw Failure{"the folder " + folder + " for " + file.role + " does not exist"};
        throw Failure{"cannot use the folder " + folder + " for " + file.role + ": " + systemReason(fe)};
    }
    if (!S_ISDIR(st.st_mode)) throw Failure{folder + " is not a folder, so " + file.path + " cannot be made"};
    return {st.st_dev, st.st_ino, name};
}

std::string temporaryBeside(const std::string& path) {
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".part-" + std::to_string(getpid()))).string();
}

} // namespace

std::string systemReason(int e) {
    switch (e) {
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EFBIG:
        return "the file would exceed the largest size allowed";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the disk is read-only";
    case EIO:
        return "input/output error on the disk";
    default:
        return std::strerror(e);
    }
}

void checkFiles(const std::vector<NamedFile>& files, bool replaceReadOnly) {
    std::vector<Identity> ids;
    ids.reserve(files.size());
    for (const NamedFile& f : files)
        ids.push_back(identityOf(f, replaceReadOnly));
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (!(files[i].written || files[j].written) || !(ids[i] == ids[j])) continue;
            const NamedFile& w = files[j].written ? files[j] : files[i];
            const NamedFile& other = files[j].written ? files[i] : files[j];
            throw Failure{w.path + " and " + other.path + " are the same file: writing " + w.role +
                          " would replace " + other.role + "; choose another name for " + w.role};
        }
}

void installInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Past a file-size limit (ulimit -f) the write then fails with EFBIG, which is reported and
    // cleaned up, instead of the process being killed with its temporary files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

PendingOutput::PendingOutput(std::string target)
    : targetPath(std::move(target)), tempPath(temporaryBeside(targetPath)) {
    // Registered before it exists, so that an interrupt between creating and registering it
    // cannot leave it behind.
    const bool registered = registerTemporary(tempPath);
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        if (registered) gTemporaryCount.fetch_sub(1); // never made, or another's: not ours to remove
        throw Failure{"cannot create a file in " + folderOf(targetPath) + " for " + targetPath + ": " +
                      systemReason(e)};
    }
    // A file that is replaced keeps its permissions: a private 0600 output must not come back
    // readable by everyone just because the new one was made under the usual umask.
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0) {
        const int e = errno;
        ::close(fd);
        fd = -1;
        ::unlink(tempPath.c_str());
        gTemporaryCount.fetch_sub(1);
        throw Failure{"cannot keep the permissions of " + targetPath + ": " + systemReason(e)};
    }
}

PendingOutput::~PendingOutput() {
    if (fd >= 0) ::close(fd);
    if (!committed) ::unlink(tempPath.c_str());
}

void PendingOutput::write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            throw Failure{"cannot write " + targetPath + ": " + systemReason(e)};
        }
        done += static_cast<size_t>(n);
    }
}

void PendingOutput::finish() {
    // A full disk may only show when the data is flushed, or when the file is closed.
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    fd = -1;
    if (!synced) throw Failure{"cannot write " + targetPath + ": " + systemReason(syncError)};
    if (!closed) throw Failure{"cannot write " + targetPath + ": " + systemReason(closeError)};
}

void PendingOutput::commitAll(const std::vector<PendingOutput*>& outputs) {
    sigset_t held, previous;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigprocmask(SIG_BLOCK, &held, &previous);
    std::string error;
    for (PendingOutput* o : outputs) {
        if (::rename(o->tempPath.c_str(), o->targetPath.c_str()) != 0) {
            error = "cannot put " + o->targetPath + " in place: " + systemReason(errno);
            break;
        }
        o->committed = true;
    }
    if (error.empty()) {
        // Every output is in place: an interrupt from now on has nothing to clean up.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!error.empty()) throw Failure{error};
}

} // namespace zephyl::render
