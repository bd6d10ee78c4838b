// Host of a shared precompiled header; see kv_pch_host in kv.cmake.
