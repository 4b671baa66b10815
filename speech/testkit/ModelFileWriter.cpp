/*
 * Writes a model file for tests. Every field goes first into an in-memory buffer, which is flushed
 * to a ".partial" file once it passes 4 MiB. commit flushes the rest, closes the file and renames
 * it to the final name. A writer destroyed before a successful commit deletes the partial file, so
 * a half-written model never appears under the final name. The file's layout is exactly the order
 * of the calls, so callers must call header, melFilters, vocabulary and tensor in the layout's
 * order before commit.
 */
#include "speech/testkit/ModelFileWriter.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <system_error>

namespace speech::testkit {
namespace {

constexpr std::uint32_t magic = 0x67676D6C; // "ggml"
constexpr std::size_t flushThreshold = std::size_t{1} << 22;

[[noreturn]] void fail(const std::filesystem::path& file, const char* what) {
    // errno is cleared before each checked operation, so a stale value is not reported. When the
    // stream failed without setting errno, EIO is used.
    throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                            std::string(what) + " " + file.string());
}

} // namespace

ModelFileWriter::ModelFileWriter(std::filesystem::path file)
    : file_(std::move(file))
    , partial_(file_.string() + ".partial") {
    errno = 0;
    out_.open(partial_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        fail(partial_, "cannot create");
    }
}

ModelFileWriter::~ModelFileWriter() {
    if (!committed_) {
        out_.close();
        std::error_code ignored;
        std::filesystem::remove(partial_, ignored);
    }
}

void ModelFileWriter::header(const ModelShape& shape, std::int32_t fileType) {
    bytes(&magic, sizeof magic);
    // Ten shape fields and the file type follow the magic, each as a 32-bit integer.
    for (const int value : {shape.nVocab, shape.nAudioCtx, shape.nAudioState, shape.nAudioHead,
                            shape.nAudioLayer, shape.nTextCtx, shape.nTextState, shape.nTextHead,
                            shape.nTextLayer, shape.nMels, fileType}) {
        i32(value);
    }
}

void ModelFileWriter::melFilters(int nMels, std::span<const float> filters) {
    i32(nMels);
    // The second field is the number of values per band; 80 bands of 201 values give 201.
    i32(static_cast<std::int32_t>(filters.size() / static_cast<std::size_t>(nMels)));
    bytes(filters.data(), filters.size_bytes());
}

void ModelFileWriter::vocabulary(const std::vector<std::string>& entries) {
    i32(static_cast<std::int32_t>(entries.size()));
    for (const auto& entry : entries) {
        i32(static_cast<std::int32_t>(entry.size()));
        bytes(entry.data(), entry.size());
    }
}

void ModelFileWriter::tensor(const std::string& name, const std::vector<std::int64_t>& shape,
                             TensorType type, const RowSource& rows) {
    // A tensor record starts with the dimension count, the name length, the type code and each
    // extent, followed by the name's bytes and then the data.
    i32(static_cast<std::int32_t>(shape.size()));
    i32(static_cast<std::int32_t>(name.size()));
    i32(tensorTypeCode(type));
    for (const auto extent : shape) {
        i32(static_cast<std::int32_t>(extent));
    }
    bytes(name.data(), name.size());

    // The first extent is the length of a row and the product of the rest is the row count; shape
    // {384, 1500} asks rows for 1500 rows of 384 values.
    const auto rowLength = static_cast<std::size_t>(shape.front());
    const auto rowCount = static_cast<std::size_t>(
        std::accumulate(shape.begin() + 1, shape.end(), std::int64_t{1}, std::multiplies<>()));
    std::vector<float> values(rowLength);
    for (std::size_t row = 0; row < rowCount; ++row) {
        rows(row, values);
        encodeValues(type, values, buffer_);
        // Checked once per row, so the buffer can pass the threshold by up to one encoded row
        // before it is flushed.
        if (buffer_.size() >= flushThreshold) {
            flush();
        }
    }
}

void ModelFileWriter::commit() {
    flush();
    errno = 0;
    out_.close();
    if (!out_) {
        fail(partial_, "cannot write");
    }
    // committed_ is set only after the rename succeeds. If a flush, the close or the rename
    // throws, the destructor still removes the partial file.
    std::filesystem::rename(partial_, file_);
    committed_ = true;
}

void ModelFileWriter::i32(std::int32_t value) {
    // The value is copied straight from memory, which matches the little-endian file format only
    // because the host is little-endian.
    static_assert(std::endian::native == std::endian::little, "the file format is little-endian");
    bytes(&value, sizeof value);
}

void ModelFileWriter::bytes(const void* data, std::size_t size) {
    const auto* first = static_cast<const std::byte*>(data);
    buffer_.insert(buffer_.end(), first, first + size);
}

void ModelFileWriter::flush() {
    errno = 0;
    out_.write(reinterpret_cast<const char*>(buffer_.data()),
               static_cast<std::streamsize>(buffer_.size()));
    if (!out_) {
        fail(partial_, "cannot write");
    }
    buffer_.clear();
}

} // namespace speech::testkit
