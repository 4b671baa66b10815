#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

namespace speech {

// The whole of a file read into memory of its own. What was read stays as it was whatever later
// happens to the file on disk (shortened or rewritten in place by another program), which a
// mapping of the file cannot promise: its pages past a new end fault.
class FileContents {
public:
    // Throws std::system_error when the file cannot be opened or read, or its size not held in
    // memory. A file shortened while it is read yields the bytes up to its new end.
    explicit FileContents(const std::filesystem::path& path);
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    // Page-aligned and read-only: every byte sits at the same offset within a page and a cache
    // line as in the file, so a row of weights meets the kernels as the file lays it out.
    std::span<const std::byte> bytes() const { return {data_.get(), size_}; }

private:
    struct Unmap {
        std::size_t length;
        void operator()(std::byte* data) const noexcept;
    };

    std::unique_ptr<std::byte, Unmap> data_;
    std::size_t size_ = 0;
};

} // namespace speech
