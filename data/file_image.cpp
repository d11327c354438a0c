#include "data/file_image.h"

#include <array>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Mappings given back by images, kept for the next images of the process
// (every operation builds a store, and the move builds two), as an
// allocator keeps freed memory.
struct Mapping {
    void* address = nullptr;
    std::size_t length = 0;
};
std::array<Mapping, 4> spareMappings;

Mapping takeSpare(std::size_t length) {
    for (Mapping& spare : spareMappings) {
        if (spare.address != nullptr && spare.length >= length) {
            const Mapping taken = spare;
            spare = Mapping{};
            return taken;
        }
    }
    return Mapping{};
}

void keepSpare(Mapping mapping) {
    for (Mapping& spare : spareMappings) {
        if (spare.address == nullptr) {
            spare = mapping;
            return;
        }
    }
    // No room: give back the smallest of the spares and this one's place.
    Mapping* smallest = &spareMappings[0];
    for (Mapping& spare : spareMappings) {
        if (spare.length < smallest->length) smallest = &spare;
    }
    if (smallest->length < mapping.length) std::swap(*smallest, mapping);
    munmap(mapping.address, mapping.length);
}

}  // namespace

bool FileImage::allocate(std::size_t size) {
    clear();
    if (size == 0) return true;
    // Room to align the start to a huge page boundary.
    const std::size_t length = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
    Mapping mapping = takeSpare(length);
    if (mapping.address == nullptr) {
        void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) return false;
        mapping = {address, length};
        const auto start = reinterpret_cast<std::uintptr_t>(address);
        const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        madvise(reinterpret_cast<void*>(aligned), length - (aligned - start), MADV_HUGEPAGE);
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping.address);
    mapping_ = mapping.address;
    mappingSize_ = mapping.length;
    data_ = reinterpret_cast<std::uint8_t*>((start + kHugePage - 1) / kHugePage * kHugePage);
    size_ = size;
    return true;
}

void FileImage::clear() {
    if (mapping_ != nullptr) keepSpare({mapping_, mappingSize_});
    mapping_ = nullptr;
    mappingSize_ = 0;
    data_ = nullptr;
    size_ = 0;
}
