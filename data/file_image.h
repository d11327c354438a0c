#pragma once
// A block of memory that holds a data file's records as read. Large images
// are backed by huge pages where the system offers them, so that reading a
// whole planet file costs a handful of page faults instead of thousands.

#include <cstddef>
#include <cstdint>

class FileImage {
public:
    FileImage() = default;
    ~FileImage() { clear(); }
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    // `size` bytes of undefined content; false (and empty) when no memory.
    bool allocate(std::size_t size);
    void clear();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};
