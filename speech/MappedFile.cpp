/*
 * Maps a whole regular file read-only and private, and unmaps it in the destructor or before a
 * move-assignment overwrites it. The descriptor is closed as soon as the constructor ends, since
 * the mapping does not need it. An empty file gets no mapping, which leaves data_ null and size_
 * 0. A moved-from object is left in that same empty state.
 */
#include "speech/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace speech {

namespace {

// Reads errno when it is called, so it must follow the failing system call directly.
[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Closes the descriptor whatever happens; the mapping outlives it.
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

MappedFile::MappedFile(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor from passing to programs started by exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwErrno("cannot open", path);
    const Descriptor descriptor(fd);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        throwErrno("cannot read", path);
    // Directories, pipes and devices are refused, with errno set to EINVAL for the message.
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        throwErrno("not a regular file:", path);
    }
    size_ = static_cast<std::size_t>(status.st_size);
    // mmap rejects a length of 0, so empty files stop before mapping.
    if (size_ == 0)
        return;
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor.get(), 0);
    if (mapped == MAP_FAILED)
        throwErrno("cannot map", path);
    data_ = static_cast<const std::byte*>(mapped);
}

MappedFile::~MappedFile() {
    release();
}

void MappedFile::prefetch() const {
    // madvise is only a hint, so its result is not checked.
    if (data_ != nullptr)
        ::madvise(const_cast<std::byte*>(data_), size_, MADV_WILLNEED);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this check, a self-move would unmap the object's own mapping.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// Resets both fields, so a second call, or the destructor after a move, does nothing.
void MappedFile::release() noexcept {
    if (data_ != nullptr)
        ::munmap(const_cast<std::byte*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace speech
