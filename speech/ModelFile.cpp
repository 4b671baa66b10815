/*
 * Parses a ggml Whisper model file from a memory map in four consecutive sections: header, mel
 * filter bank, vocabulary, then tensors up to the last byte. Each reader starts where the previous
 * one stopped, so the constructor's call order is required. FileCursor bounds every read, so a
 * truncated file throws ModelFormatError naming the offset. Tensor data is not copied: each Tensor
 * points into the mapping held by file_.
 */
#include "speech/ModelFile.h"

#include "speech/Whisper.h"

#include <cstring>
#include <limits>

namespace speech {

namespace {

// Bounds of the shapes any Whisper model has; larger values can only come from a damaged or
// hostile file and would ask for absurd allocations.
constexpr std::int32_t maxState = 8192;
constexpr std::int32_t maxHeads = 256;
constexpr std::int32_t maxLayers = 128;
constexpr std::int32_t maxTextCtx = 448;
constexpr std::int32_t audioCtx = 1500; // 3000 mel frames per window, halved by the stride-2 conv
constexpr std::int32_t maxNameLength = 255;
constexpr std::int32_t maxDims = 4;
// Any extent at or below 2^24 lets the running element count be checked for overflow before its
// next multiplication.
constexpr std::int64_t maxDimension = std::int64_t{1} << 24;

[[noreturn]] void fail(const std::string& message) {
    throw ModelFormatError("invalid Whisper model file: " + message);
}

} // namespace

// Reads little-endian values from the file's bytes, never past their end.
class FileCursor {
public:
    explicit FileCursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

    // offset_ never passes the span's size, so this subtraction cannot wrap.
    std::size_t remaining() const { return bytes_.size() - offset_; }
    std::size_t offset() const { return offset_; }
    bool atEnd() const { return offset_ == bytes_.size(); }

    const std::byte* take(std::size_t count, const std::string& what) {
        // Comparing against remaining, instead of adding count to offset_, avoids overflow when
        // count is huge.
        if (count > remaining())
            fail("file ends inside " + what + " (offset " + std::to_string(offset_) + ", needs " +
                 std::to_string(count) + " bytes, " + std::to_string(remaining()) + " left)");
        const std::byte* at = bytes_.data() + offset_;
        offset_ += count;
        return at;
    }

    std::int32_t int32(const std::string& what) {
        std::int32_t value = 0;
        std::memcpy(&value, take(sizeof value, what), sizeof value);
        return value;
    }

private:
    std::span<const std::byte> bytes_;
    std::size_t offset_ = 0;
};

ModelFile::ModelFile(const std::filesystem::path& path) : file_(path) {
    FileCursor cursor(file_.bytes());
    readHeader(cursor);
    readMelFilters(cursor);
    readVocabulary(cursor);
    readTensors(cursor);
}

void ModelFile::readHeader(FileCursor& cursor) {
    // Gives an empty file its own message instead of a truncated-magic error.
    if (cursor.remaining() == 0)
        fail("the file is empty");
    if (static_cast<std::uint32_t>(cursor.int32("the magic number")) != magic)
        fail("bad magic number (not a ggml Whisper model)");
    // The eleven fields in the order the file stores them.
    std::int32_t* fields[] = {&hparams_.nVocab,     &hparams_.nAudioCtx,   &hparams_.nAudioState,
                              &hparams_.nAudioHead, &hparams_.nAudioLayer, &hparams_.nTextCtx,
                              &hparams_.nTextState, &hparams_.nTextHead,   &hparams_.nTextLayer,
                              &hparams_.nMels,      &hparams_.ftype};
    for (std::int32_t* field : fields)
        *field = cursor.int32("the hyper-parameters");

    const HyperParameters& h = hparams_;
    const auto check = [](bool ok, const std::string& message) {
        if (!ok)
            fail(message);
    };
    check(h.nVocab >= 51864 && h.nVocab <= 51866,
          "unsupported vocabulary size " + std::to_string(h.nVocab));
    check(h.nAudioCtx == audioCtx, "audio context " + std::to_string(h.nAudioCtx) +
                                       " (Whisper models have " + std::to_string(audioCtx) + ")");
    check(h.nTextCtx >= 1 && h.nTextCtx <= maxTextCtx,
          "text context " + std::to_string(h.nTextCtx) + " out of range");
    check(h.nAudioState >= 1 && h.nAudioState <= maxState,
          "audio state " + std::to_string(h.nAudioState) + " out of range");
    // The encoder and decoder share one state width.
    check(h.nTextState == h.nAudioState, "text state " + std::to_string(h.nTextState) +
                                             " differs from audio state " +
                                             std::to_string(h.nAudioState));
    check(h.nAudioHead >= 1 && h.nAudioHead <= maxHeads && h.nAudioState % h.nAudioHead == 0,
          "audio head count " + std::to_string(h.nAudioHead) + " does not divide the state");
    check(h.nTextHead >= 1 && h.nTextHead <= maxHeads && h.nTextState % h.nTextHead == 0,
          "text head count " + std::to_string(h.nTextHead) + " does not divide the state");
    check(h.nAudioLayer >= 1 && h.nAudioLayer <= maxLayers,
          "audio layer count " + std::to_string(h.nAudioLayer) + " out of range");
    check(h.nTextLayer >= 1 && h.nTextLayer <= maxLayers,
          "text layer count " + std::to_string(h.nTextLayer) + " out of range");
    check(h.nMels == 80 || h.nMels == 128, "unsupported mel band count " + std::to_string(h.nMels));
    // ftype encodes version × 1000 + kind: 2008 is version 2, kind 8. Accepted values are 0, 1,
    // 2002, 2003, 2007, 2008 and 2009.
    const std::int32_t version = h.ftype / 1000;
    const std::int32_t kind = h.ftype % 1000;
    const bool plain = version == 0 && (kind == 0 || kind == 1);
    const bool quantized =
        version == 2 && (kind == 2 || kind == 3 || kind == 7 || kind == 8 || kind == 9);
    check(plain || quantized, "unsupported file type " + std::to_string(h.ftype));
}

void ModelFile::readMelFilters(FileCursor& cursor) {
    const std::int32_t nMel = cursor.int32("the mel filter header");
    const std::int32_t nFft = cursor.int32("the mel filter header");
    if (nMel != hparams_.nMels || nFft != fftBins)
        fail("mel filter bank is " + std::to_string(nMel) + " x " + std::to_string(nFft) +
             ", expected " + std::to_string(hparams_.nMels) + " x " + std::to_string(fftBins));
    const std::size_t count = static_cast<std::size_t>(nMel) * fftBins;
    // Taken through the cursor first, so the copy only happens once the bytes are known to exist.
    // memcpy is used because the data may be unaligned.
    const std::byte* data = cursor.take(count * sizeof(float), "the mel filter bank");
    melFilters_.resize(count);
    std::memcpy(melFilters_.data(), data, count * sizeof(float));
}

void ModelFile::readVocabulary(FileCursor& cursor) {
    const std::int32_t count = cursor.int32("the vocabulary size");
    if (count < 0 || count > hparams_.nVocab)
        fail("vocabulary holds " + std::to_string(count) + " tokens, the model has " +
             std::to_string(hparams_.nVocab));
    // Each token needs at least a 4-byte length, so this caps the reserve by the bytes actually
    // left.
    if (static_cast<std::size_t>(count) > cursor.remaining() / sizeof(std::int32_t))
        fail("file ends inside the vocabulary");
    tokens_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t length = cursor.int32("the vocabulary");
        if (length < 0)
            fail("token " + std::to_string(i) + " has a negative length");
        const auto* bytes = cursor.take(static_cast<std::size_t>(length), "the vocabulary");
        tokens_.emplace_back(reinterpret_cast<const char*>(bytes),
                             static_cast<std::size_t>(length));
    }
}

void ModelFile::readTensors(FileCursor& cursor) {
    // Reads until exactly the end, so a partial trailing header fails in take.
    while (!cursor.atEnd()) {
        const std::size_t start = cursor.offset();
        const std::int32_t dims = cursor.int32("a tensor header");
        const std::int32_t nameLength = cursor.int32("a tensor header");
        const std::int32_t typeCode = cursor.int32("a tensor header");
        const std::string where = "tensor at offset " + std::to_string(start);
        if (dims < 1 || dims > maxDims)
            fail(where + " has " + std::to_string(dims) + " dimensions");
        if (nameLength < 1 || nameLength > maxNameLength)
            fail(where + " has a name of " + std::to_string(nameLength) + " bytes");
        const auto type = tensorTypeFromCode(typeCode);
        if (!type)
            fail(where + " has unknown type " + std::to_string(typeCode));

        Tensor tensor;
        tensor.type = *type;
        tensor.dims = dims;
        std::int64_t elements = 1;
        for (std::int32_t d = 0; d < dims; ++d) {
            const std::int32_t extent = cursor.int32("a tensor header");
            if (extent < 1 || extent > maxDimension)
                fail(where + " has dimension " + std::to_string(extent));
            tensor.ne[static_cast<std::size_t>(d)] = extent;
            elements *= extent;
            // elements is at most int64 max / 2^24 before it is multiplied by an extent of at most
            // 2^24, so the product cannot overflow.
            if (elements > std::numeric_limits<std::int64_t>::max() / maxDimension)
                fail(where + " is too large");
        }
        const auto* nameBytes = cursor.take(static_cast<std::size_t>(nameLength), "a tensor name");
        std::string name(reinterpret_cast<const char*>(nameBytes),
                         static_cast<std::size_t>(nameLength));
        // For example, a type with 32-value blocks needs ne[0] to be a multiple of 32.
        if (tensor.ne[0] % blockValues(tensor.type) != 0)
            fail("tensor " + name + ": rows of " + std::to_string(tensor.ne[0]) +
                 " values do not fill whole " + std::string(tensorTypeName(tensor.type)) +
                 " blocks");
        tensor.bytes =
            rowBytes(tensor.type, tensor.ne[0]) * static_cast<std::size_t>(tensor.rows());
        tensor.data = cursor.take(tensor.bytes, "the data of tensor " + name);
        // emplace has already moved name by this point, so the message rebuilds it from the mapped
        // bytes.
        if (!tensors_.emplace(std::move(name), tensor).second)
            fail("tensor " +
                 std::string(reinterpret_cast<const char*>(nameBytes),
                             static_cast<std::size_t>(nameLength)) +
                 " appears twice");
    }
}

} // namespace speech
