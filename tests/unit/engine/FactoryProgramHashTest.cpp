#include "tests/unit/engine/EngineTestSupport.h"

#include "core/presets/FactoryPresetList.h"
#include "core/processor/VelkorProcessor.h"
#include "core/wavetables/TableBank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace
{
// FNV-1a over the bits of every output sample, left and right interleaved, of a 2 s render at
// 48 kHz in blocks of 256: an 8-note chord from the first sample, released at 1.5 s.
uint64_t renderHash (int program)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int blocks = (int) (2.0 * sampleRate) / blockSize;
    constexpr int releaseBlock = (int) (1.5 * sampleRate) / blockSize;
    const int chord[] = { 36, 48, 55, 60, 63, 67, 70, 74 };

    VelkorProcessor processor;
    processor.setCurrentProgram (program);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    uint64_t hash = 14695981039346656037ull;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        for (const auto note : chord)
        {
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            else if (b == releaseBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }
        buffer.clear();
        processor.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
            {
                uint32_t bits;
                const auto sample = buffer.getSample (c, i);
                std::memcpy (&bits, &sample, sizeof (bits));
                for (int byte = 0; byte < 4; ++byte)
                    hash = (hash ^ ((bits >> (8 * byte)) & 0xFFu)) * 1099511628211ull;
            }
    }
    return hash;
}

// Recorded from the plain voice; every path must give these bits.
constexpr uint64_t expectedHashes[] = {
    0x302dd4a3a1d43875ull,
    0x0451a36e222aeba1ull,
    0xd252decef279254dull,
    0x4920ea9aa3215969ull,
    0x1d4d27e121d01405ull,
    0x4a1da6ef8fee7379ull,
    0x6e07c58ec155ec07ull,
    0xa251af4b05daf1e1ull,
    0xd6846d49349488d5ull,
    0x6c66e39c99cbdae9ull,
    0x44e4253b3c747365ull,
    0x3f92fa6189bc0215ull,
    0x8afe04a48f7b6905ull,
    0xf845b024ded978a9ull,
    0xc2c286704c0c3f05ull,
    0xe18ca14f83b8a7d5ull,
    0xd977a312d651a393ull,
    0x7eef9558fa7f9825ull,
    0xce3b96dd31bafc19ull,
    0xe474162c576b5377ull,
    0xef3db185f75e3581ull,
    0x5f6fdf4f32329e6bull,
    0x2858be62cd2f722dull,
    0xf919f1546b8113fbull,
    0xe69a3ce57a8fff61ull,
    0x0303971d831898f1ull,
    0x7207fbb04a4e1071ull,
    0xd0bbca153d74c2adull,
    0x39f14b78d417b911ull,
    0x6792a189ccd0c589ull,
    0x39aa1318946d6e35ull,
    0x18a8861bcdf55ee9ull,
    0x42e7f56501d05851ull,
    0xb2e010eb13b3ed37ull,
    0x6633a7ec1ba6a179ull,
    0x68329a76eae07bd9ull,
    0xe8292f8e2c9cb925ull,
    0x756065a28bb0b731ull,
    0xafce01f2256407edull,
    0x6f0ae8e6b4656bbcull,
    0x80fd039f72c33705ull,
    0x68f83363ade15241ull,
    0x0f6c1691aa018de9ull,
    0xb0f17aa65c7b7615ull,
    0xfd2464fe39a2991dull,
    0xb4fe2e503bc7f3edull,
    0xda3e1d89f1f4d905ull,
    0x476973ed7a1ae43dull,
    0x31df4e2520210989ull,
    0xe24803b78c92cb25ull,
    0xa2170bb251611fc9ull,
    0x500d34d237619a7dull,
    0x94a1b092f71bb7a9ull,
    0x4ad41f9467c0ded6ull,
    0xd3b32fe7c133bd28ull,
    0x56f0b98985438bc7ull,
    0xb0f527d3477bc0c8ull,
    0xb4e7296ba96f7e19ull,
    0x15af4d0e1542aee0ull,
    0x03095672ef635a52ull,
    0x9598b4265d0ec8e0ull,
    0x5a4352889c149fafull,
    0x62bd92a0abe34aa6ull,
    0x6ece54b4df266286ull,
    0x8dc32fdf4108c844ull,
    0x39b2ec7fe71f2a90ull,
    0xa219957a0d411adfull,
    0x9d3ea81acf32de18ull,
    0x4ff6273fbb04554full,
    0x9be3bf508c9e912bull,
    0xa1ab8c28cf912694ull,
    0x64eb8df1ee3df86dull,
    0x0c2ce00f8df4c31eull,
    0x9c6e80ffba5423b6ull,
    0x57b2f92bccb8f5f6ull,
    0xa1c7574de0135b1cull,
    0x24cf985bf4db39d0ull,
    0xd775cbc7aa49dc99ull,
    0x4839b86e7e496316ull,
    0xf6e0b8b92e0d4ce7ull,
    0x4d98e1e6dc190ca4ull,
    0xab53243a69bd15cdull,
    0x9a2f5f2ead152d92ull,
    0x2b3c2e2a9eba80cdull,
    0xebc7bc55077d7a16ull,
    0x4d2c611394c9ddeaull,
    0xfd222937ff7950c3ull,
    0x936e357347a2d5a1ull,
    0x228cb32b0e210e62ull,
    0x74ab7f7b7be96ca2ull,
    0xd6263c04a5652478ull,
    0x4d3e166bf620fb86ull,
    0x8f993e6b6929505aull,
    0x19ae2e061b6825a9ull,
    0xaf5afc83af21907eull,
    0x5640d8a1d60801b3ull,
    0x790cc42ee9aeb412ull,
    0xfa3619076d986c80ull,
    0xc84d1ece0dbd3f48ull,
    0x694d3a73972b424eull,
    0xa51c21ee6e628ef7ull,
    0x7728717a0ce46ef8ull,
    0x07c5331636bbbcaeull,
    0x77e6d949076e926aull,
    0xae2a7cd23df712b5ull,
    0x23e1d8d07612af43ull,
    0xc148ae6d1f977371ull,
    0x1c6fa79e4645fab7ull,
    0xa0835184cab59a37ull,
    0xa7732be2cddc26d6ull,
    0x672b908769f0cfa4ull,
    0x64e2e0ebc563d758ull,
    0xb653c62d2285ccb0ull,
    0x51e3b2752d173b83ull,
    0x6f4b6d58a4107d04ull,
    0x98304f1f535d88d6ull,
    0x1d8c3005554c4e95ull,
    0xde41ebef9a03f2ccull,
    0xa87a27f55f323644ull,
    0xb751bac0cb4a2e8full,
    0xe0e1fee0a4808e82ull,
    0x74bada9044447c75ull,
    0xc8ffe10781842635ull,
    0xa9301f90d1c555b4ull,
    0x8e915f354e81657cull,
    0x5a7e58ed62aa80e0ull,
    0xfbafb9347e4deb99ull,
    0xaa13152d43d63e6bull,
    0xebde4cc6724f6c8aull,
    0x655a7d3d6b750a27ull,
    0x6e1910973cad33cdull,
    0xd8b2328d738ad227ull,
    0xdf2558184159d3ffull,
    0x5bd2b5130d3516e8ull,
    0xa7e9b1b75e451565ull,
    0x514b2616c167e380ull,
    0x7f610df4101e8968ull,
    0x29558cb18b5cceaaull,
    0x9db87eb3275cdc8full,
    0xf79baf1fe1efed82ull,
    0x114dd426280d2a54ull,
    0xb17e27cf0e89cfd2ull,
    0xe03fe7e87b95b9ebull,
    0xf70e71a873a1431cull,
    0xb67b16bcdf7bfcedull,
    0x40cecc2856f4c17aull,
    0xaee1333f66c28833ull,
    0x14f73b05301aed49ull,
    0x312f1edcc5355b8dull,
    0xeb15194ef855984eull,
    0xc96fe7a43cec4136ull,
    0x1e3a71379281ebe7ull,
    0xdf7bd191bc183e16ull,
    0xaf0a331681e9719bull,
    0xface286c60bd185cull,
    0x8cd92f667619edefull,
    0x793da9597eb8330full,
    0x8b46aeb458c368f5ull,
    0x6b908dca73e77ef0ull,
    0x8ae3aa28c2e43cb4ull,
    0x42ebf64d271d3122ull,
    0xf68e24996f6705deull,
    0x1226eccf75bcf4c7ull,
    0xecbe816ca948ecf4ull,
    0x1c64aa3f11a8206eull,
    0x65a5ec084f87b2c1ull,
    0xd4f65822ad12b5b9ull,
    0xbe1cfbfa652601a3ull,
    0xe00134589963bbaeull,
    0xe1adf2354fc5f089ull,
    0xc942f182404f5e54ull,
    0x6117ceb6970f1051ull,
    0xf493b1aceea8c22cull,
    0x6f46d09f22f2b98bull,
    0x5ea2acda1e0f8a5eull,
    0xa1b725ecd0b5b3abull,
    0x1682194f8cb4f11eull,
    0x879386d3d35f6a8aull,
    0x9f3e01f2a8e5fbcbull,
    0xbe3ada1a1488e8b8ull,
    0xca22034557e00ea9ull,
    0x71d622a275d1f6aaull,
    0x5293b09b99ed8ac3ull,
    0xe0aff25bf0963cb1ull,
    0x124948d270083b49ull,
    0xcbdeda5530841100ull,
    0x3323dab8525c1329ull,
    0xa3dd80f0b09badd7ull,
    0xf359447b69146fc1ull,
    0xd34bda4e8b1c4084ull,
    0xe70d03d22aa1cc51ull,
    0x85d9a2a8f884266bull,
    0xe5c438f1014f9b74ull,
    0xf32612ae57ad71deull,
    0x6b2cc58d1fc94fb1ull,
    0x986ae3817604ad1full,
    0x4babf91b7ee73109ull,
    0x31711c26e39bb1d2ull,
    0xbd5cb7a1907e4fedull,
    0x5c65985fd691444cull,
    0x5858cb1f36fb2119ull,
    0x6d35a13d8085e9e1ull,
    0xc9f8206d317569ffull,
    0xe506030129e0d24bull,
    0x5933b6cbade89887ull,
    0x3f02299fdde2b0fbull,
    0x81c69056ab253053ull,
    0x63c9b8572dd8a2f5ull,
    0x1b4ca972e50b8b3eull,
    0xd54560a3e2cd31f6ull,
    0x4b72dc0838df28b9ull,
    0xcd8da80f693f95aeull,
    0x3cd78c653d585cc4ull,
    0x94ca64df2975c71cull,
    0x56cf3b4b7495d71bull,
    0x6c7cc6df50780da5ull,
    0x95f2a4df94f4788dull,
    0x84b64642e7b89ec2ull,
    0x912669720e56ba42ull,
    0xdbe7a6727cd00ec6ull,
    0xf74b979856a17668ull,
    0x7736ee1e680a3b9dull,
    0xdbc2389d5c29cf04ull,
    0x2c229233eff69519ull,
    0x58a0a66eb7f2bad5ull,
    0x08286daa8faed9ccull,
    0xb3d3b08ce8cc189eull,
    0x9d1635e0248e06a9ull,
    0x8438900d8012c668ull,
    0xdb44fe59b3aaf92eull,
    0x36338ad1b963f036ull,
    0xf228dccbe897e4cbull,
    0xf2c712a88cc2084full,
    0xf1c365dcff4f3499ull,
    0x20e7dd9487018209ull,
    0x54ab9b29d4bcd603ull,
    0x51a3509b1936fb60ull,
    0x382b14ce84f5653dull,
    0x3f926fc0f78c87f3ull,
    0x0b59e51b8dd7471full,
    0x7c0c082436329e69ull,
    0x3cd45678e5896184ull,
    0xb3fcbc7d25638567ull,
    0x5f44603729a6fe9eull,
    0x3669b9a8b80204ecull,
    0xa7318e67b29ee89aull,
    0x46cf4122bce164b5ull,
    0x1f7a66cb733f7fa8ull,
    0xe134b0444673681cull,
    0x078afdcb459543f2ull,
    0x6780add5ed34ced4ull,
    0x86543a175fb30886ull,
    0x31a69f5da3280aeeull,
    0xe16808b8e311a31dull,
    0x262727a6154df655ull,
    0xab7920551aa211bbull,
    0xa1fe262556c5986cull,
    0xdd27ba5e058b9486ull,
    0x546226b66540f5deull,
    0x15c00c4349a9be4bull,
    0x7674ec0a6e22f6e0ull,
    0x54a3df581c4f0e59ull,
    0x1f809cfd3a39bd4eull,
    0x20fda6f3ae39062dull,
    0xbfcee4a8636f8e34ull,
    0x985cd16763cd955eull,
    0xfb7bc8b4001bbbb9ull,
    0x08170cf359f58bb8ull,
    0x76058bb80db9ad3cull,
    0x5cf68ecc34fe1b8cull,
    0x0e55c0ce4cfca594ull,
    0x7a6e98c1a92fd354ull,
    0x12294ebcd1401170ull,
    0xf6cf972338904980ull,
    0x0dbc89211234ef65ull,
    0xfed65404ae832467ull,
    0x310d9be5a6987b33ull,
    0xe2dbbbed61207d86ull,
    0xfe19fae54787debfull,
    0x0a212389c676cd54ull,
    0xf21d937c9fcd0a93ull,
    0x33fef4f50c1d83ccull,
    0x37d8d9d2eaf20aceull,
    0xea83888aa6dbb46dull,
    0xc7b1b921214a7dadull,
    0x821d0fc58a8ae49full,
    0x37ebba29742b40b5ull,
    0x4c66c9e066978488ull,
    0xefc680fa8bbed112ull,
    0x07a85b0150fb1584ull,
    0xbf643c40d95f7207ull,
    0xec12ec4da637ca72ull,
    0x99ccb1866d23dad5ull,
    0x4ad90fe7e967c801ull,
    0x3fc8ab6a8b23404aull,
    0x2be7c130c7c32524ull,
    0xae4938da38ee46dbull,
};


class FactoryProgramHashTest : public enginetest::VoicePathTest {};
} // namespace

TEST_P (FactoryProgramHashTest, EveryFactoryProgramRendersTheRecordedBits)
{
    const auto bank = kx::getSharedTableBank(); // one bank for all the processors below
    const auto count = (int) factoryPresets().size();
    const auto recorded = (int) std::size (expectedHashes);

    std::ostringstream table;
    int mismatches = 0;
    for (int program = 0; program < count; ++program)
    {
        const auto hash = renderHash (program);
        table << "    0x" << std::hex << std::setw (16) << std::setfill ('0') << hash << "ull,\n";
        if (program >= recorded || hash != expectedHashes[program])
            ++mismatches;
    }
    EXPECT_EQ (recorded, count);
    EXPECT_EQ (mismatches, 0) << "hashes of this build:\n" << table.str();
}

INSTANTIATE_TEST_SUITE_P (EveryPath, FactoryProgramHashTest, KX_EVERY_VOICE_PATH);
