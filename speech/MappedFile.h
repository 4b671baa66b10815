#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace speech {

// A read-only memory map of a whole file, unmapped when the object goes.
class MappedFile {
public:
    // Throws std::system_error when the file cannot be opened, read or mapped.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::byte> bytes() const { return {data_, size_}; }

    // Asks the kernel to start reading the whole file in, so that first use does not wait for
    // the disk page by page.
    void prefetch() const;

private:
    void release() noexcept;

    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace speech
