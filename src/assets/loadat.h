// Shape archives: a text index (.gsk) giving each @-number's offset in a
// binary data file (.gso) of shapes.  One archive is open at a time.
#pragma once

#include <cstdint>

// The open archive's offsets, one per @-number from 0 (0: not defined).
extern uint32_t* loadat_fileoffsets;

void loadat(const char* name);
void loadat_close();
bool loadat_exists(int16_t num);
uint16_t loadat_count();
// Whether the open archive's shapes carry hotspot words before their size.
bool loadat_hotspots();
void loadat_loadnum(int16_t num, uint8_t** out);
int16_t loadat_findfirst(int16_t* out);
int16_t loadat_findnext(int16_t* out);

// A whole archive in memory.
struct artlist {
    uint16_t loaded;
    uint16_t hotspot;
    uint16_t reserved;  // left alone by the loader
    uint16_t count;
    uint8_t** shapes;   // count shapes, null where an @-number is not defined
};

void artlist_load(const char* name, artlist* list);
uint8_t* artlist_get(const artlist* list, int16_t num);
void artlist_free(artlist* list);
