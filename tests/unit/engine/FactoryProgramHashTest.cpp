/*
 * Renders every factory program through VelkorProcessor to two fixed MIDI scores and compares a
 * 64-bit FNV-1a hash of each render's output bits with a table recorded per program, so a change
 * to any output bit of any program shows up as a mismatch. render drives the processor block by
 * block, asking a Score for each block's MIDI, and snapshots the engine's voices before each block
 * to count note-ons that replaced a still-sounding voice with a different note.
 * expectTheRecordedBits loops over the factory programs, prints this build's hashes in the tables'
 * own format and returns the programs that never took over a voice. Both tests are parameterised
 * over KX_EVERY_VOICE_PATH and check the same tables for each parameter.
 */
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
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// 2 s at 48 kHz is 96000 samples, and 96000 / 256 = 375 blocks exactly, so every render hashes 750
// x 256 floats.
constexpr int blocks = (int) (2.0 * sampleRate) / blockSize;
// 72000 / 256 = 281.25, truncated to 281, so releases land at sample 281 x 256 = 71936, a little
// before 1.5 s. Both scores release their held notes in this block.
constexpr int releaseBlock = (int) (1.5 * sampleRate) / blockSize;

/** The MIDI of one block of a render, by the block's index. */
using Score = void (*) (int block, juce::MidiBuffer& midi);

struct Render
{
    uint64_t hash = 14695981039346656037ull;
    /** Note-ons that went to a voice still sounding another note. */
    int takeovers = 0;
};

// FNV-1a over the bits of every output sample, left and right interleaved, of a 2 s render at
// 48 kHz in blocks of 256.
Render render (int program, Score score)
{
    // A fresh processor per render, so no voice, filter or program state carries over from the
    // previous program or score. The program is chosen before prepareToPlay.
    VelkorProcessor processor;
    processor.setCurrentProgram (program);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    Render result;
    for (int b = 0; b < blocks; ++b)
    {
        // A new MidiBuffer each block, so events handed over in earlier blocks are never passed
        // again.
        juce::MidiBuffer midi;
        score (b, midi);

        // Scores start notes only at a block's first sample, so the voices as the block begins
        // are the voices each note-on finds.
        struct Found
        {
            int64_t startStamp;
            int note;
            bool sounding;
        } found[SynthEngine::kNumVoices];
        // Snapshot of every slot taken before processBlock, to compare with the slots after it.
        for (int slot = 0; slot < SynthEngine::kNumVoices; ++slot)
        {
            const auto& voice = processor.engine.getVoice (slot);
            found[slot] = { voice.startStamp, voice.note, voice.isSounding() };
        }

        // processBlock works on this buffer in place; without the clear it would start each block
        // holding the previous block's output, and the hash would depend on that.
        buffer.clear();
        processor.processBlock (buffer, midi);

        for (int slot = 0; slot < SynthEngine::kNumVoices; ++slot)
        {
            const auto& voice = processor.engine.getVoice (slot);
            // A changed startStamp means a note started on this slot during the block. It counts
            // only if the slot was sounding beforehand and now holds another note, so a note
            // landing on an idle slot, or a key struck again on its own voice, is no takeover.
            if (voice.startStamp != found[slot].startStamp && found[slot].sounding && voice.note != found[slot].note)
                ++result.takeovers;
        }

        // For each sample index, left then right, each float's four bytes go in least significant
        // first. The shifts make that order the same on any byte order, and memcpy reads the
        // float's bit pattern without type punning, so +0.0 and -0.0 or two different NaNs hash
        // differently.
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
            {
                uint32_t bits;
                const auto sample = buffer.getSample (c, i);
                std::memcpy (&bits, &sample, sizeof (bits));
                for (int byte = 0; byte < 4; ++byte)
                    result.hash = (result.hash ^ ((bits >> (8 * byte)) & 0xFFu)) * 1099511628211ull;
            }
    }
    return result;
}

/** An 8-note chord from the first sample, released at 1.5 s: no voice is ever taken over. */
void playChord (int b, juce::MidiBuffer& midi)
{
    // Eight notes on channel 1, all at velocity 0.8 at sample 0 of block 0 and released at sample
    // 0 of block 281.
    const int chord[] = { 36, 48, 55, 60, 63, 67, 70, 74 };
    for (const auto note : chord)
    {
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        else if (b == releaseBlock)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    }
}

/** 28 notes, one every 4 blocks, more than the 16 voices there are: every third is let go after 6 blocks,
    the others are held to 1.5 s, so later notes take over voices that are held and voices that
    are fading, and glide from their pitch. The last four strike the keys of the four before them
    again while those still sound. */
void playStaggered (int b, juce::MidiBuffer& midi)
{
    for (int k = 0; k < 28; ++k)
    {
        // The multiplier 7 has no factor in common with 24, so k from 0 to 23 hits each key from
        // 36 to 59 once: k = 1 gives 43, k = 2 gives 50, k = 4 gives 28 % 24 = 4, so 40. k from 24
        // to 27 reuses k - 4, so k = 24 strikes 56 again, the key of k = 20.
        const int note = 36 + (k < 24 ? k : k - 4) * 7 % 24;
        // Note-ons fall on blocks 0, 4, ..., 108. Early releases at 4k + 6 are 2 past a multiple
        // of 4 and block 281 is 1 past one, so no release shares a block with a note-on.
        const int start = 4 * k;
        if (b == start)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.3f + 0.1f * (float) ((k * 5) % 8)), 0);
        if (b == (k % 3 == 2 ? start + 6 : releaseBlock))
            midi.addEvent (juce::MidiMessage::noteOff (1, note), (k * 53) % blockSize);
    }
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

// The staggered notes, recorded from the plain voice; every path must give these bits.
constexpr uint64_t expectedStaggeredHashes[] = {
    0x775b95ee2a075f05ull,
    0x819e4d9106272645ull,
    0x1ce013c22f502271ull,
    0xa5af189ca0c631f9ull,
    0xf2357647869a56a1ull,
    0x980a4f5f15f493b5ull,
    0x432b39e194a149beull,
    0x4859e78d5fe14951ull,
    0x793f02a665b9d556ull,
    0x6c8cf24426c8de75ull,
    0x67e08fe01202cec5ull,
    0x5b6efd5335697321ull,
    0x90f566c83c19c4f1ull,
    0x8dd2c8122fd3b3d4ull,
    0x06326b3c80373a89ull,
    0x2098f0612252d8b1ull,
    0x658fb37c9be43818ull,
    0x6c14a2c69644f155ull,
    0xacb1d1c1d05db82dull,
    0xa18439750d036f1cull,
    0xbffc99c6a972f6d5ull,
    0x0a3902ca653e788aull,
    0xf879944111d8f175ull,
    0x4326952018c8e392ull,
    0xa9a63a0652e41f81ull,
    0x69c8a235b61108c5ull,
    0x10eb603fd175e6c9ull,
    0x651675ee3169cc19ull,
    0xc9a52c00f2d0a619ull,
    0xb2073cdc363bf93dull,
    0x761d8a57c2f76dedull,
    0x743d25a0e5fc9315ull,
    0x3896d28004b03dfdull,
    0xf3110dcd3a74e67aull,
    0x61baa65b11b109ddull,
    0x46a1bcaa485b1879ull,
    0x7a3cdfcc45acf979ull,
    0x7e898dd9a6b21199ull,
    0xdceb17449f46a420ull,
    0xf7f9ea43ae0e8aa9ull,
    0xdd3d984c5ba230b5ull,
    0xe88dba89b11c13e9ull,
    0x0d8cb7b11cab25d5ull,
    0x7a6554c6f67b4df5ull,
    0x6556ed34720c9a49ull,
    0xb9cc4c1397ff8905ull,
    0x29f47332f903a851ull,
    0x0ff4d8c1c8b70b85ull,
    0xa55296a0d7b26b59ull,
    0x0fd0c842792b621dull,
    0x4e19e9072ff04f81ull,
    0x377385d055ea4e15ull,
    0x20dc7248730472b1ull,
    0xb5eeaf4a30cdd3c3ull,
    0x71126f745073a0b1ull,
    0x670a7a28c3a80ba5ull,
    0x91d3f8e814541272ull,
    0x91679318d56f8f0cull,
    0x7ff91797d2d05d65ull,
    0xc6ddcb8343fa8099ull,
    0x90e675f60dd2203dull,
    0xcefc3ff479a00831ull,
    0x066c8b1e282e757cull,
    0xc4bc1297af060f04ull,
    0xa86638dcc1018ecaull,
    0x5794ba3f6d3a57aeull,
    0xcbc0ce0fe9246c60ull,
    0x96eb4f29101efaacull,
    0x135e66b8d90daf17ull,
    0xfc78154149eda730ull,
    0x58e26561291ab1d8ull,
    0x21f452e918fe2cf0ull,
    0xc9eb2fa8bce6a36full,
    0xc359b0f86c4d5f96ull,
    0x8939c61acabd27caull,
    0x14ecd9a3412787aaull,
    0xafe37863b2b09260ull,
    0xa0c0bacd42450bfeull,
    0x3314bacf33633f52ull,
    0x2eef11e7c077bdc5ull,
    0xc550bcf2a9a7fffbull,
    0x135c79170e013c0aull,
    0x96cd0731dbd47fb6ull,
    0x76991e2d6005a524ull,
    0xbca774684d8eaea7ull,
    0xf773732ce646297bull,
    0xf2dd1c320342a91full,
    0x734143a075aef71full,
    0x7469fc6e469d9a9dull,
    0xa33b8fd0d6880d89ull,
    0x58fb64854fe51f05ull,
    0x6c2c675eefe34725ull,
    0x00952fdc16c52f58ull,
    0x7a43d228ec541ff2ull,
    0x1639d3a5935fba3full,
    0xb00514cae261c5c7ull,
    0xd2e1e1a4729f3dc2ull,
    0x8b43de9b882652e0ull,
    0x6e79a70881bf0357ull,
    0x761f053a70a02177ull,
    0x396f8130e067887aull,
    0x3171e25e5885a28eull,
    0x2f55ec8510ec9cefull,
    0x35bef43a4183aa14ull,
    0x21abdb88194efec4ull,
    0xa47d685543e636c2ull,
    0xdba85ba952daff52ull,
    0x9a5822fc3b752086ull,
    0xba91b9a5d3e5cb62ull,
    0xac6753a0b2f1fc5full,
    0x69447a39f72f2605ull,
    0xaeef5387c809452cull,
    0x2576babaedbbfb4eull,
    0xb7cc28e3dba2e91aull,
    0x5bd75761188a57e4ull,
    0x1b777e240a169074ull,
    0x43960b510d44163cull,
    0x238467ed73469d34ull,
    0x9f8fe00adcfe223cull,
    0x887f13981f06c76cull,
    0xb60d8c33f490c7f6ull,
    0x954c7c12906ff168ull,
    0x58c2bc58e6fd1b5dull,
    0x49d2e21930a5c39dull,
    0x9e360d901908b010ull,
    0xbd1070176044ffb3ull,
    0x56bff9e0911774daull,
    0x62ed098349d75e01ull,
    0xe857ac895d1cca05ull,
    0x6f05e36638c054ebull,
    0x7e3a605e9e9d6c4dull,
    0x1f683a0bb3c95adaull,
    0xdc3dfb2f385ce7e4ull,
    0x1c15475975f9a8ecull,
    0xff3f6e83c6950e00ull,
    0x703fea473f66d5a3ull,
    0xbbc5ca6c483e800bull,
    0x0212db431f8264b3ull,
    0x2b5583afcfc3140aull,
    0x525ae049f151e785ull,
    0xc3378f8c542db209ull,
    0xb199ed2e81a8a667ull,
    0x31404be6b2e96a27ull,
    0x4de5cbec3615d972ull,
    0x08f893c3539ff697ull,
    0xd534e04ad78f8a69ull,
    0xf842056342a75230ull,
    0x1488b77c749b46edull,
    0xc7d18e0c5fcee6e3ull,
    0x6ce0a5dbc11ba8cdull,
    0xf668fe31bc490532ull,
    0x27db9cdc55297cc1ull,
    0xdb79af8ae92d885cull,
    0x8a538be11e6ea37dull,
    0xac8419fd1b2ffe34ull,
    0xc8791d185e5e192eull,
    0x4336fef83846859dull,
    0x114c533f9ae01af6ull,
    0xd3db635d0e63e251ull,
    0xb54b2652ba8fcddaull,
    0x3f13df817deb5b0eull,
    0x2f6ae9434b0769ccull,
    0x5f834e386f3523faull,
    0x325fad7332e62ae9ull,
    0x9fabf5cd58247a0bull,
    0x9aa042b0ef85c4d7ull,
    0xdaea32a281eabe60ull,
    0x0baeb241736d3b63ull,
    0x115236ab7adf4584ull,
    0xa8184c5a386fded4ull,
    0x64b2fdbdb40543a2ull,
    0x982f10337b2e26b2ull,
    0x51b03c1bc8ac6924ull,
    0x5569d18f8b381f9cull,
    0x43ce103f9a8dcfe4ull,
    0x960f52a779000f06ull,
    0x5d38d4d1fa346f8aull,
    0xee28bf6364660f5bull,
    0xd886fbf11414a91cull,
    0xbb5150e534cbdccbull,
    0x2c815cf839bb74e5ull,
    0x6f4abefb58b1e439ull,
    0x4b495760d9175bf4ull,
    0xcf2526b7f9669f7bull,
    0x3ae76bef09c55070ull,
    0xc6729f9e006ccd65ull,
    0x4f4666d1e776e87eull,
    0x1d7cd4e14b48bc8aull,
    0x339b2490ba6ffbc4ull,
    0xc02289b2a6f28e5eull,
    0x314d91f0a69517d8ull,
    0xf5b7f8269e4a82c9ull,
    0xde8ae76424864733ull,
    0x1230d02d1ae5cc2full,
    0x32b129f1218f0d56ull,
    0x2d73ad510d711298ull,
    0x367fb4a9f2bc671cull,
    0x6a53795488ecbac4ull,
    0x0dd0299405e85d71ull,
    0x11c8315df8c213ddull,
    0xd6a47248b2bcf1c0ull,
    0x8decd552100db923ull,
    0xc68f9bdac5aaee21ull,
    0x947f42732dee9d45ull,
    0x3d40e3a7fa65fd17ull,
    0xd14be8cbcdaa0eb4ull,
    0x79c545764855cbc5ull,
    0xdba686513e18a22eull,
    0x246ca39fcae7ad87ull,
    0xdfffcbe67b2a646bull,
    0x3eb08d89dc6e4b0dull,
    0x187bbdaff5c94c2bull,
    0x4c83273bb29bec48ull,
    0xb82e9ec0a8250c21ull,
    0xd4bcbc255d63086full,
    0xca2a3062c6f73910ull,
    0x2d21d538f7a87897ull,
    0x7125181894870d3bull,
    0x6283ed3963dee062ull,
    0xb1b83e59801e4fe6ull,
    0x8192b2efaa198ef6ull,
    0xa3ddfe24c9bd3b62ull,
    0x5dd385d53f59538cull,
    0x079b2cca45fe3971ull,
    0x39708cbce34543c0ull,
    0x06a101c647dfd883ull,
    0x0c9e8a88acf8d5d0ull,
    0xa4228e180ffd576dull,
    0xc9f71f6da60d114full,
    0x42249dad99ff8361ull,
    0xfbb2f28b090b3ea7ull,
    0x581b345fe91ab4f0ull,
    0xf54bb2aebb39ad13ull,
    0xcc18ef84b01ec0d6ull,
    0x8fc7528516863063ull,
    0xa7d930f1c60eec82ull,
    0x2090c10e01a74622ull,
    0x00181295887cfd0aull,
    0xa14c958edd2f5f75ull,
    0x41463c339e0e0971ull,
    0xc45e66539648cb8dull,
    0xdddee8b0475db6e6ull,
    0x3a63e00ef5d581e3ull,
    0x6f50b7f5beec9491ull,
    0x0c45a23b9deae513ull,
    0x95277a2816a51199ull,
    0x44fdfeb66e9aad9dull,
    0xdaa639efe4fd0546ull,
    0x81a650b43121698dull,
    0xffe896d6ed5c7e20ull,
    0xaac960d5c1aec797ull,
    0xd5ccfa53f6407846ull,
    0x724fc5acf8b0e83bull,
    0xabc268ffcb4678a7ull,
    0x6991d132721bd968ull,
    0x513001bab54f6d80ull,
    0xe48e0f02730f305full,
    0xdf44f491873aec60ull,
    0x614f643e0128d36eull,
    0x0e0240ed18cd9ef5ull,
    0xc7a978ee6789e8c0ull,
    0x6afaf4c0c033484cull,
    0xa2fd374cc397726aull,
    0xa05ab922e6696823ull,
    0xc1fbdbc6b216aaacull,
    0x56c8f4b80398a3faull,
    0x325ec0509aaf3e6dull,
    0x3b1d7a02718dd9d2ull,
    0x53dae01866abfb14ull,
    0xde62f436ec915900ull,
    0x244a9ff039e64b37ull,
    0x6aa80e65479e5488ull,
    0xc1c0446acfd1bfabull,
    0xb46eb4cb6037ee92ull,
    0x745a37162b5f8f5bull,
    0x999d18f966cdeed4ull,
    0x5daa6633fa026ecaull,
    0x8abd7173d5fd665bull,
    0x770d9831b26bd449ull,
    0x9db4da9091c9d342ull,
    0x9007938383987fbeull,
    0x8020ecdb9b607228ull,
    0xaccf8696189c4ce6ull,
    0x046033b7b2873aa8ull,
    0xa0d123033eb8ebcbull,
    0xe5bf213c54130d10ull,
    0x058cd9f8eeac1432ull,
    0x7130c510b5cb1116ull,
    0x806eb8063e29a4e7ull,
    0xcf76be38bcf76742ull,
    0xf75a81e0e81b56a8ull,
    0x5522c01dbd4b59a6ull,
    0x48ee02e1cb18c3fbull,
    0x9d2e084da2a2f807ull,
    0x8d5b1c22021939acull,
    0xdc6ea3c91394f3fcull,
    0xa3cd27dbadc30082ull,
};

/** Renders every factory program to the score and expects the recorded bits; on a mismatch the
    message carries this build's table, to paste over the recorded one when the change of sound is
    meant. Returns the programs whose render took over no sounding voice. */
template <size_t recorded>
std::vector<int> expectTheRecordedBits (Score score, const uint64_t (&expected)[recorded])
{
    // The programs are counted from factoryPresets, and every index below that count is rendered,
    // whether or not the table holds an entry for it.
    const auto count = factoryPresets().size();
    std::ostringstream table;
    int mismatches = 0;
    std::vector<int> withoutTakeover;
    for (size_t program = 0; program < count; ++program)
    {
        const auto result = render ((int) program, score);
        // Each line has the same form as a table entry: 16 zero-padded hex digits and the ull
        // suffix. std::hex and setfill stay set on the stream, but setw applies to one insertion
        // only, so it is given again for each hash.
        table << "    0x" << std::hex << std::setw (16) << std::setfill ('0') << result.hash << "ull,\n";
        if (program >= recorded || result.hash != expected[program])
            ++mismatches;
        if (result.takeovers == 0)
            withoutTakeover.push_back ((int) program);
    }
    EXPECT_EQ (recorded, count);
    // On failure the message carries this build's whole table, not only the entries that differ.
    EXPECT_EQ (mismatches, 0) << "hashes of this build:\n" << table.str();
    return withoutTakeover;
}

// The bodies never read the parameter themselves; each value from KX_EVERY_VOICE_PATH runs the
// same comparison against the same tables.
class FactoryProgramHashTest : public enginetest::VoicePathTest {};
} // namespace

TEST_P (FactoryProgramHashTest, EveryFactoryProgramRendersTheRecordedBits)
{
    // The list of programs without a takeover is discarded, because the chord uses only eight
    // notes and is not meant to take over voices.
    expectTheRecordedBits (playChord, expectedHashes);
}

TEST_P (FactoryProgramHashTest, EveryFactoryProgramRendersTheRecordedBitsWhileTakingOverVoices)
{
    // Every program must take over at least one sounding voice on this score.
    const auto withoutTakeover = expectTheRecordedBits (playStaggered, expectedStaggeredHashes);
    // Google Test evaluates the streamed message only when the expectation fails, which happens
    // only when the vector is non-empty, so front() is never called on an empty vector.
    EXPECT_TRUE (withoutTakeover.empty()) << withoutTakeover.size() << " programs took over no sounding voice, the first "
                                          << withoutTakeover.front();
}

INSTANTIATE_TEST_SUITE_P (EveryPath, FactoryProgramHashTest, KX_EVERY_VOICE_PATH);
