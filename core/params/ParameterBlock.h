#pragma once

/** The plain per-block copy of all 156 parameter values that every engine call of one audio block
    reads. Fields are named after the parameter IDs; the engine never reads the parameter tree. */

struct ChamberParams
{
    int tab = 0;
    float pos = 0.0f;
    float vridm = 0.0f;
    int vrid = 0;
    int okt = 0;
    int semi = 0;
    float fin = 0.0f;
    float niva = 0.8f;
    int uni = 1;
    float det = 0.2f;
    float sprid = 0.5f;
};

struct FilterParams
{
    int typ = 2;
    float frek = 0.7f;
    float res = 0.2f;
    float env = 0.0f;
    float key = 0.5f;
};

struct EnvelopeParams
{
    float a = 0.005f;
    float d = 0.3f;
    float s = 0.7f;
    float r = 0.3f;
    bool loop = false;
};

struct LfoParams
{
    int form = 0;
    float hast = 2.0f;
    int synk = 0;
    bool om = false;
};

struct SlotParams
{
    int kalla = 0;
    int mal = 0;
    float mangd = 0.0f;
};

struct ParameterBlock
{
    ChamberParams chambers[2];
    float nav_kvot = 2.0f;
    float nav_a = 0.0f;
    float nav_b = 0.0f;
    float b_till_a = 0.0f;
    float brus = 0.0f;
    float brusfarg = 0.5f;
    FilterParams filters[2];
    int rutt = 0;
    int driv_typ = 1;
    float driv = 0.2f;
    EnvelopeParams envelopes[3]; // amp, e2, e3
    float niva = 0.8f;
    float anslag = 0.6f;
    LfoParams lfos[2];
    float steg[16] = {};
    int steg_len = 16;
    int steg_takt = 2;
    float steg_glid = 0.1f;
    SlotParams slots[16];
    float makro[8] = {};
    int rostlage = 0;
    float glid = 0.0f;
    int bojning = 2;
    int poly = 16;
    float ch_hast = 0.4f;
    float ch_djup = 0.4f;
    float ch_mix = 0.0f;
    int dl_tid = 2;
    float dl_aterk = 0.35f;
    float dl_ton = 0.5f;
    float dl_mix = 0.0f;
    bool dl_pingpong = true;
    float rv_storlek = 0.6f;
    float rv_damp = 0.5f;
    float rv_mix = 0.0f;
    float bredd = 1.0f;
    float masterGain = 1.0f;
};
