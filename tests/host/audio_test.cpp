// The hosts' side of the sound: the WAV capture and the queue that feeds the
// audio device's thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/common/audio_queue.h"
#include "host/common/wav.h"

namespace host_test {
namespace {

// Tests the WAV capture by comparing the bytes of finished files, and the audio queue by pushing
// and popping blocks, first on one thread and then on two. The capture tests create an empty
// temporary file, let the capture write to it by path, read it back after the close and remove it
// themselves. The queue tests cover split blocks, a full queue and the order of samples between a
// producer and a consumer.
std::string temp_path() {
    // A writable array, because mkstemp replaces the X characters in place.
    char name[] = "/tmp/kestrion-wav-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    return name;
}

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes, which formatted reading would skip.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(Wav, HeaderIsCompletedOnClose) {
    const std::string path = temp_path();
    ASSERT_TRUE(host::audio_file_open(path));
    const uint8_t a[] = {0x80, 0x81};
    const uint8_t b[] = {0x7F};
    host::audio_file_write(a, 2, 22222);
    host::audio_file_write(b, 1, 22222);
    host::audio_file_close();
    // The RIFF size of 40 is 36 header bytes, 3 samples and the pad byte, while the data size of 3
    // leaves the pad out. The bytes CE 56 are 22222, low byte first; the byte rate equals the
    // sample rate because the sound is mono with 8 bits a sample.
    const std::vector<uint8_t> want = {
        'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 1, 0, 0xCE, 0x56, 0, 0, 0xCE, 0x56, 0, 0,  // 22222 Hz
        1, 0, 8, 0, 'd', 'a', 't', 'a', 3, 0, 0, 0, 0x80, 0x81, 0x7F,
        0,  // pad byte of an odd-sized chunk
    };
    EXPECT_EQ(slurp(path), want);
    // Writes after the close go nowhere.
    host::audio_file_write(a, 2, 22222);
    EXPECT_EQ(slurp(path).size(), want.size());
    std::remove(path.c_str());
}

TEST(Wav, EmptyCaptureIsAValidFile) {
    const std::string path = temp_path();
    ASSERT_TRUE(host::audio_file_open(path));
    host::audio_file_close();
    const std::vector<uint8_t> got = slurp(path);
    ASSERT_EQ(got.size(), 44u);
    // With no samples there is no pad either, so the RIFF size is the bare 36.
    EXPECT_EQ(got[4], 36);
    EXPECT_EQ(got[40], 0);
    std::remove(path.c_str());
    EXPECT_FALSE(host::audio_file_open("/nonexistent-dir/x.wav"));
}

TEST(AudioQueue, BlocksSplitAndPartialPops) {
    static host::AudioQueue q;
    // The queue is static and outlives the test body, so a repeated run must empty it first.
    q.clear();
    std::vector<uint8_t> in(1300);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i);
    EXPECT_EQ(q.push(in.data(), in.size()), in.size());
    EXPECT_EQ(q.blocks(), 3u);  // 512 + 512 + 276
    std::vector<uint8_t> out(2000);
    EXPECT_EQ(q.pop(out.data(), 100), 100u);
    // The first pop left 412 bytes of block one; with the 512 and 276 behind them that makes 1200,
    // fewer than asked for.
    EXPECT_EQ(q.pop(out.data() + 100, 2000), 1200u);
    EXPECT_EQ(q.pop(out.data(), 10), 0u);
    out.resize(1300);
    EXPECT_EQ(out, in);
}

TEST(AudioQueue, FullQueueDropsWhatDoesNotFit) {
    static host::AudioQueue q;
    q.clear();
    std::vector<uint8_t> block(host::AudioQueue::kBlockBytes, 1);
    for (size_t i = 0; i < host::AudioQueue::kSlots; ++i)
        ASSERT_EQ(q.push(block.data(), block.size()), block.size());
    // A full queue refuses the new block and keeps the old ones; popping one block below makes
    // room for exactly this push.
    EXPECT_EQ(q.push(block.data(), block.size()), 0u);
    std::vector<uint8_t> out(host::AudioQueue::kBlockBytes);
    EXPECT_EQ(q.pop(out.data(), out.size()), out.size());
    EXPECT_EQ(q.push(block.data(), block.size()), block.size());
}

// The machine's thread and the device's callback at once: every sample
// arrives, in order, exactly once.
TEST(AudioQueue, TwoThreadsPassEverySampleInOrder) {
    static host::AudioQueue q;
    q.clear();
    constexpr size_t kTotal = 2000000;
    // The lambda captures nothing: it reaches the queue because that is static.
    std::thread producer([] {
        std::vector<uint8_t> block(256);
        size_t sent = 0;
        while (sent < kTotal) {
            const size_t n = std::min(block.size(), kTotal - sent);
            // The pattern repeats every 251 samples, not 256, so a lost or doubled block shifts
            // the values and shows up.
            for (size_t i = 0; i < n; ++i) block[i] = uint8_t((sent + i) % 251);
            size_t done = 0;
            while (done < n) {
                // A push may take only part of the block, so the rest is offered again until all
                // of it is in.
                done += q.push(block.data() + done, n - done);
                if (done < n) std::this_thread::yield();
            }
            sent += n;
        }
    });
    size_t got = 0;
    bool in_order = true;
    std::vector<uint8_t> buf(300);
    while (got < kTotal) {
        const size_t n = q.pop(buf.data(), buf.size());
        // Checked against the running total, since pops of up to 300 bytes do not line up with the
        // 256-byte pushes.
        for (size_t i = 0; i < n; ++i) in_order &= buf[i] == uint8_t((got + i) % 251);
        got += n;
        if (n == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(got, kTotal);
    EXPECT_EQ(q.blocks(), 0u);
}

}  // namespace
}  // namespace host_test
