#include "support/FifoWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace test
{

bool makeFifo(const std::string& path)
{
    std::remove(path.c_str());
    return ::mkfifo(path.c_str(), 0600) == 0;
}

FifoWatch::FifoWatch(std::vector<std::string> fifos) : m_fifos(std::move(fifos)), m_opened(m_fifos.size())
{
    m_thread = std::thread(
        [this]
        {
            while (!m_stop)
            {
                for (size_t i = 0; i < m_fifos.size(); ++i)
                {
                    // Opening the writing end without blocking succeeds only while a reader has
                    // the pipe open; closing it at once gives that reader the end of the file.
                    const int fd = ::open(m_fifos[i].c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                    {
                        m_opened[i] = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
}

FifoWatch::~FifoWatch()
{
    m_stop = true;
    m_thread.join();
}

std::vector<std::string> FifoWatch::opened() const
{
    std::vector<std::string> result;
    for (size_t i = 0; i < m_fifos.size(); ++i)
        if (m_opened[i])
            result.push_back(m_fifos[i]);
    return result;
}

} // namespace test
