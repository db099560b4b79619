// Expanded memory: detection of the manager behind int 67h, one checked
// operation per manager function the program needs, the table of handles the
// program owns (released at exit), and the Ctrl-C / Ctrl-Break guard that
// keeps an interactive break from skipping that clean-up.
#pragma once

#include <cstdint>

// Bytes of one EMS page; physical page p of the frame lies p pages in.
constexpr uint32_t EMM_PAGE_BYTES = 16384;

// The manager's figures as last read.
struct EmmState {
    uint8_t initialised;
    uint8_t present;
    uint8_t version;         // high nibble major, low nibble minor
    uint8_t manager_status;  // from function 40h
    uint8_t last_status;     // AH after the latest manager call
    uint16_t frame_segment;
    uint16_t unallocated_pages;
    uint16_t total_pages;
    uint8_t active_handles;
    uint8_t map_save_size;
    uint8_t total_handles;
    uint8_t handles[128];    // bit 0 ours, bit 1 permanent
};
extern EmmState emm_state;

// 0 when no manager was found, nonzero otherwise.  Call once, first.
int emm_initialize();

void emm_status();
void emm_frame_segment();
void emm_page_counts();
int16_t emm_alloc(uint16_t pages);  // the handle, -1 on failure
uint8_t emm_map(uint8_t physical, uint16_t logical, int16_t handle);
uint8_t* emm_frame(uint8_t physical);  // address of physical page 0..3
uint8_t emm_free(int16_t handle);
void emm_version();
uint8_t emm_save_map(int16_t handle);
uint8_t emm_restore_map(int16_t handle);
int16_t emm_handle_count();
int16_t emm_handle_pages(int16_t handle);
int16_t emm_all_handle_pages(void* array);
uint8_t emm_get_map(void* destination);
uint8_t emm_set_map(void* source);
uint8_t emm_swap_map(void* source, void* destination);
int16_t emm_map_size();
uint8_t emm_realloc(int16_t handle, uint16_t pages);
uint16_t emm_total_handles();
void emm_keep(int16_t handle);
void emm_unkeep(int16_t handle);
void emm_adopt(int16_t handle);

// True once emm_initialize found a manager: the database may use it.
bool emm_available();

// Takes the break guard for one more user.
void ctrlbrk_disable();
// Presses of Ctrl-C / Ctrl-Break swallowed since the guard was last taken.
uint8_t ctrlbrk_presses();

// Puts the module back to its power-on state (tests that start a fresh
// machine in the same process).  Does not call the manager.
void emm_reset_state();
