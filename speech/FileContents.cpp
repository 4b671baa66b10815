#include "speech/FileContents.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace speech {

namespace {

[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Closes the descriptor whatever happens.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

void FileContents::Unmap::operator()(std::byte* data) const noexcept {
    ::munmap(data, length);
}

FileContents::FileContents(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwErrno("cannot open", path);
    const Descriptor descriptor(fd);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        throwErrno("cannot read", path);
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        throwErrno("not a regular file:", path);
    }
    const auto expected = static_cast<std::size_t>(status.st_size);
    if (expected == 0)
        return;
    // Anonymous memory of its own, apart from the heap, so that it can take huge pages and go
    // back to the system whole when the contents go.
    void* memory =
        ::mmap(nullptr, expected, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throwErrno("no memory to read", path);
    data_ = {static_cast<std::byte*>(memory), Unmap{expected}};
    // Model weights are streamed through for every token: in huge pages the processor translates
    // far fewer addresses, and the read fills the memory in far fewer faults.
    ::madvise(memory, expected, MADV_HUGEPAGE);
    // Read front to back once: the kernel may read ahead further than it would by default.
    ::posix_fadvise(descriptor.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    while (size_ < expected) {
        const ssize_t got = ::read(descriptor.get(), data_.get() + size_, expected - size_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwErrno("cannot read", path);
        if (got == 0)
            break; // shortened meanwhile; whoever parses the bytes finds where they end
        size_ += static_cast<std::size_t>(got);
    }
    ::mprotect(memory, expected, PROT_READ); // nothing writes the contents once read
}

} // namespace speech
