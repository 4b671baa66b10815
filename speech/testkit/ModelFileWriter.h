#pragma once

// Writes a ggml Whisper file piece by piece, streaming each tensor row by row so a file of
// several gigabytes never sits in memory. The file appears under its name only once complete.

#include "speech/testkit/ModelShape.h"
#include "speech/testkit/TensorType.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace speech::testkit {

// Fills row `row` (rows run over every dimension but the first) of a tensor.
using RowSource = std::function<void(std::size_t row, std::span<float> values)>;

class ModelFileWriter {
public:
    // Throws std::system_error when the file cannot be created.
    explicit ModelFileWriter(std::filesystem::path file);
    ~ModelFileWriter();
    ModelFileWriter(const ModelFileWriter&) = delete;
    ModelFileWriter& operator=(const ModelFileWriter&) = delete;

    void header(const ModelShape& shape, std::int32_t fileType);
    void melFilters(int nMels, std::span<const float> filters);
    void vocabulary(const std::vector<std::string>& entries);
    // shape: ne[0] (the fastest-varying dimension) first.
    void tensor(const std::string& name, const std::vector<std::int64_t>& shape, TensorType type,
                const RowSource& rows);

    // Flushes and moves the file to its name. Until then a failure leaves no file behind.
    void commit();

private:
    void i32(std::int32_t value);
    void bytes(const void* data, std::size_t size);
    void flush();

    std::filesystem::path file_;
    std::filesystem::path partial_;
    std::ofstream out_;
    std::vector<std::byte> buffer_;
    bool committed_ = false;
};

} // namespace speech::testkit
