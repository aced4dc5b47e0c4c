#pragma once
// Named pipes that stand where a received folder has a file, and a watch that tells whether the
// program opened one: a reader that opens a pipe waits for a writer for ever, so the watch plays
// the writer, lets the reader go on at once (it reads an empty file) and records that it came.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace test
{

// Replaces the file at path (if any) with a named pipe; false when it cannot be made.
bool makeFifo(const std::string& path);

class FifoWatch
{
public:
    explicit FifoWatch(std::vector<std::string> fifos);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // The pipes some reader opened so far, each once.
    std::vector<std::string> opened() const;

private:
    std::vector<std::string> m_fifos;
    std::vector<std::atomic<bool>> m_opened;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace test
