/* Interned strings: one UString record per distinct text of a manager, so
   that two texts of one manager are equal exactly when their records are
   the same object.  Records and texts live until the manager is destroyed;
   records of different managers are never compared with each other. */
#ifndef CORE_UTILS_USTRING_MGR_H
#define CORE_UTILS_USTRING_MGR_H

#include <cstddef>
#include <cstdint>

class VamorEnv;

struct UString {
  UString* link;   /* next record of the bucket chain, or of the free list */
  char* text;      /* the manager's own copy of the text */
};
typedef UString* string_ptr;

struct UStringMgr {
  int64_t string_count;  /* records created so far */
  int64_t memory_in_use; /* bytes of record chunks allocated so far */
  void* chunks;          /* most recent chunk; its first slot links the previous one */
  UString* free_list;    /* next free record */
  UString** buckets;     /* bucket_count chain heads */
  uint32_t bucket_count; /* USTRING_MGR_BUCKETS at first; grows with the strings */
  /* The texts' copies are cut from blocks (see ustring_mgr_copy_text). */
  void* text_blocks;     /* most recent block; its first word links the previous one */
  char* text_next;       /* free room of the current block */
  size_t text_left;
  size_t text_block_size;
};

/* The first bucket count; the table doubles (plus one, keeping it odd) once
   it holds more strings than buckets, so that models with hundreds of
   thousands of names keep short chains: a new name walks its whole chain,
   each record and text a cache miss of its own. */
enum {
  USTRING_MGR_BUCKETS = 511,
  USTRING_MGR_CHUNK_BYTES = 16368,
  USTRING_MGR_CHUNK_RECORDS = 1022
};

/* A new empty manager. */
UStringMgr* ustring_mgr_init();

/* The record of `text` (never null), made when the text is new; the text is
   copied, not kept. */
UString* ustring_mgr_string_alloc(UStringMgr* mgr, const char* text);

/* The manager's text of the record. */
const char* UString_get_text(const UString* str);

/* Frees every text, the bucket table, every chunk and the manager. */
void UStringMgr_destroy(UStringMgr* mgr);

/* The hash of a text as the manager computes it (before reduction modulo
   the bucket count). */
uint32_t ustring_mgr_hash(const char* text);

/* The package manager of an environment ("+#_ustring_manager"). */
void UStringMgr_Pkg_init(VamorEnv* env);
void UStringMgr_Pkg_quit(VamorEnv* env);

#endif
