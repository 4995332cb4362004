#include "core/wavetables/TableBank.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#if JUCE_LINUX
 #include <malloc.h>
 #include <sys/resource.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

namespace
{

// Recorded from a build of the bank; it changes only if a table's contents change.
constexpr uint64_t kRecordedBankHash = 0x6FF157075600C23Dull;

/** FNV-1a over the bit patterns of every sample, table after table. */
uint64_t hashBank (const kx::TableBank& bank)
{
    uint64_t hash = 0xCBF29CE484222325ull;

    for (const auto& table : bank.tables)
    {
        for (const float sample : table.samples)
        {
            uint32_t bits;
            std::memcpy (&bits, &sample, sizeof (bits));

            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xFFu;
                hash *= 0x100000001B3ull;
            }
        }
    }

    return hash;
}

const float* levelStart (const kx::TableBank::Table& table, int frame, int level)
{
    return table.samples.data() + table.frameOffset[frame][level];
}

class TableBankTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { bank = kx::getSharedTableBank(); }
    static void TearDownTestSuite() { bank.reset(); }

    static std::shared_ptr<kx::TableBank> bank;
};

std::shared_ptr<kx::TableBank> TableBankTest::bank;

TEST_F (TableBankTest, LayoutPlacesFramesAndLevelsBackToBack)
{
    for (int k = 0; k < kx::kLevels; ++k)
    {
        EXPECT_EQ (kx::kLevelLength[k], std::max (64, 2048 >> k));
        EXPECT_EQ (kx::kLevelMask[k], kx::kLevelLength[k] - 1);
        EXPECT_EQ (kx::kLevelHarmonics[k], std::min (std::max (1, 512 >> k), kx::kLevelLength[k] / 2 - 1));
        EXPECT_EQ (kx::kLevelOffset[k], k == 0 ? 0 : kx::kLevelOffset[k - 1] + kx::kLevelLength[k - 1]);
    }

    for (int t = 0; t < kx::kNumTables; ++t)
    {
        const auto& table = bank->tables[(size_t) t];
        EXPECT_STREQ (table.name, kx::tableNames[t]);
        ASSERT_EQ (table.samples.size(), 274432u);

        for (int f = 0; f < kx::kFramesPerTable; ++f)
            for (int k = 0; k < kx::kLevels; ++k)
                ASSERT_EQ (table.frameOffset[f][k], 4288 * f + kx::kLevelOffset[k]) << t << " " << f << " " << k;
    }

    EXPECT_EQ (bank->tables[0].frameOffset[63][9], 274368);
}

// Each level must be level 0 cut at its own harmonic limit: nothing above it (the engine relies
// on that to stay alias-free), and the harmonics below it at the same amplitude and phase.
TEST_F (TableBankTest, EveryLevelIsLevelZeroCutAtItsHarmonicLimit)
{
    std::vector<std::unique_ptr<juce::dsp::FFT>> transforms;

    for (int k = 0; k < kx::kLevels; ++k)
        transforms.push_back (std::make_unique<juce::dsp::FFT> ((int) std::log2 (kx::kLevelLength[k])));

    std::vector<float> reference (2 * 2048);
    std::vector<float> work (2 * 2048);
    auto bin = [] (const std::vector<float>& spectrum, int h, int length) {
        return std::complex<double> (spectrum[(size_t) (2 * h)], spectrum[(size_t) (2 * h + 1)]) / (double) length;
    };

    double worstOutOfBand = 0.0;
    double worstMismatch = 0.0;

    for (const auto& table : bank->tables)
    {
        for (int f = 0; f < kx::kFramesPerTable; ++f)
        {
            std::fill (reference.begin(), reference.end(), 0.0f);
            std::copy_n (levelStart (table, f, 0), 2048, reference.begin());
            transforms[0]->performRealOnlyForwardTransform (reference.data());

            for (int k = 0; k < kx::kLevels; ++k)
            {
                const int length = kx::kLevelLength[k];
                std::fill (work.begin(), work.end(), 0.0f);
                std::copy_n (levelStart (table, f, k), length, work.begin());
                transforms[(size_t) k]->performRealOnlyForwardTransform (work.data());

                double inBand = 0.0;
                double outOfBand = 0.0;

                for (int h = 1; h <= length / 2; ++h)
                {
                    const auto value = bin (work, h, length);
                    (h <= kx::kLevelHarmonics[k] ? inBand : outOfBand) += std::norm (value);

                    if (h <= kx::kLevelHarmonics[k])
                        worstMismatch = std::max (worstMismatch, std::abs (value - bin (reference, h, 2048)));
                }

                // A registration without the fundamental leaves the top level silent.
                if (inBand <= 0.0)
                    ASSERT_EQ (outOfBand, 0.0) << table.name << " " << f << " " << k;
                else
                    worstOutOfBand = std::max (worstOutOfBand, outOfBand / inBand);
            }
        }
    }

    EXPECT_LT (10.0 * std::log10 (worstOutOfBand + 1.0e-30), -100.0);
    EXPECT_LT (worstMismatch, 1.0e-5);
}

TEST_F (TableBankTest, EveryLevelHasZeroMean)
{
    for (const auto& table : bank->tables)
    {
        for (int f = 0; f < kx::kFramesPerTable; ++f)
        {
            for (int k = 0; k < kx::kLevels; ++k)
            {
                const float* x = levelStart (table, f, k);
                double sum = 0.0;

                for (int n = 0; n < kx::kLevelLength[k]; ++n)
                    sum += x[n];

                ASSERT_NEAR (sum / kx::kLevelLength[k], 0.0, 1.0e-6) << table.name << " " << f << " " << k;
            }
        }
    }
}

TEST_F (TableBankTest, EveryFramePeaksAtPointNineInLevelZero)
{
    for (const auto& table : bank->tables)
    {
        for (int f = 0; f < kx::kFramesPerTable; ++f)
        {
            const float* x = levelStart (table, f, 0);
            float peak = 0.0f;

            for (int n = 0; n < 2048; ++n)
                peak = std::max (peak, std::abs (x[n]));

            ASSERT_NEAR (peak, 0.9f, 1.0e-6f) << table.name << " frame " << f;
        }
    }
}

// Pins the sign and phase convention: a spectrum of sines must come out as sines, not cosines
// or inverted. The band-limited saw 1/h peaks at 1.8489 (two samples in), which sets the gain.
TEST_F (TableBankTest, SawBladeStartsWithSinePhase)
{
    const auto& saw = bank->tables[1];
    const float* fundamental = levelStart (saw, 0, 9);
    const float* full = levelStart (saw, 0, 0);

    const struct
    {
        const float* level;
        int n;
        float expected;
    } cases[] = {
        { fundamental, 0, 0.0f },
        { fundamental, 16, 0.4868f },
        { fundamental, 32, 0.0f },
        { fundamental, 48, -0.4868f },
        { full, 0, 0.0f },
        { full, 1, 0.6670f },
        { full, 2, 0.9f },
        { full, 3, 0.7802f },
        { full, 1024, 0.0f },
        { full, 2046, -0.9f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.level[c.n], c.expected, 1.0e-4f) << "n = " << c.n;
}

TEST_F (TableBankTest, ContentsMatchTheRecordedHash)
{
    EXPECT_EQ (hashBank (*bank), kRecordedBankHash) << std::hex << hashBank (*bank);
}

TEST_F (TableBankTest, SerialBuildMatchesParallelBuild)
{
    const kx::TableBank serial (1);
    EXPECT_EQ (hashBank (serial), hashBank (*bank));
}

//==============================================================================
TEST (TableBankSharingTest, ConcurrentCallersShareOneBank)
{
    constexpr int numCallers = 6;
    std::vector<std::shared_ptr<kx::TableBank>> received (numCallers);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> callers;

    for (int i = 0; i < numCallers; ++i)
    {
        callers.emplace_back ([&, i] {
            ++ready;

            while (ready < numCallers)
                std::this_thread::yield();

            received[(size_t) i] = kx::getSharedTableBank();
        });
    }

    for (auto& caller : callers)
        caller.join();

    ASSERT_NE (received[0], nullptr);

    for (const auto& bank : received)
        EXPECT_EQ (bank, received[0]);
}

TEST (TableBankSharingTest, ReleasedBankIsRebuiltOnNextCall)
{
    auto first = kx::getSharedTableBank();
    const std::weak_ptr<kx::TableBank> watcher = first;
    EXPECT_EQ (kx::getSharedTableBank(), first);

    first.reset();
    ASSERT_TRUE (watcher.expired());

    const auto second = kx::getSharedTableBank();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->tables[23].samples.size(), 274432u);
    EXPECT_EQ (hashBank (*second), kRecordedBankHash);
}

#if JUCE_LINUX

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELKOR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELKOR_SANITIZED 1
#endif
#endif

#if ! VELKOR_SANITIZED
// Runs in a fresh child process: it limits the address space, which must not touch the other
// tests, and glibc would otherwise serve the tables from spare room in arenas built earlier.
[[noreturn]] void buildAgainAfterAFailedBuild()
{
    // Large blocks must come from fresh mappings, which the limit can refuse.
    mallopt (M_MMAP_THRESHOLD, 128 * 1024);

    long pages = 0;
    std::ifstream ("/proc/self/statm") >> pages;

    rlimit original {};
    getrlimit (RLIMIT_AS, &original);
    rlimit tight = original;
    tight.rlim_cur = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t) (4 << 20);

    if (pages <= 0 || setrlimit (RLIMIT_AS, &tight) != 0)
        std::_Exit (2);

    try
    {
        kx::getSharedTableBank();
        std::fputs ("the build did not run out of memory\n", stderr);
        std::_Exit (3);
    }
    catch (const std::bad_alloc&)
    {
    }

    setrlimit (RLIMIT_AS, &original);

    // Ask from another thread so a lock left held ends the child instead of hanging it.
    auto result = std::make_shared<std::promise<std::shared_ptr<kx::TableBank>>>();
    auto answer = result->get_future();
    std::thread ([result] { result->set_value (kx::getSharedTableBank()); }).detach();

    if (answer.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        std::fputs ("the lock was still held\n", stderr);
        std::_Exit (4);
    }

    std::_Exit (answer.get()->tables[23].samples.size() == 274432u ? 0 : 5);
}
#endif

// A build that runs out of memory must not leave the creation lock held, or every later
// caller (the next plug-in instance, the next display) would hang.
TEST (TableBankSharingTest, FailedBuildReleasesTheLockForTheNextCaller)
{
#if VELKOR_SANITIZED
    GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
#else
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (buildAgainAfterAFailedBuild(), testing::ExitedWithCode (0), "");
#endif
}

#endif // JUCE_LINUX

} // namespace
