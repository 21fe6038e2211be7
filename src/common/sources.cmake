target_sources(tablorix_core PRIVATE src/common/text.cpp)
