#include "platform/fio.hpp"
#include "platform/fio_detail.hpp"

namespace kelvo::fio {

UWriter::UWriter(int unit, IoOptions opt) : unit_(unit), opt_(opt) {}
UWriter::~UWriter() = default;
UWriter& UWriter::bytes(const void*, std::size_t) { return *this; }
int UWriter::finish() { finished_ = true; return ERR_OPEN_REQUIRED; }

UReader::UReader(int unit, IoOptions opt) : unit_(unit), opt_(opt) {}
UReader::~UReader() = default;
UReader& UReader::bytes(void*, std::size_t) { return *this; }
long long UReader::remaining() const { return -1; }
int UReader::finish() { finished_ = true; return ERR_OPEN_REQUIRED; }

}  // namespace kelvo::fio
