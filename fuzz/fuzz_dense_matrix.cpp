// SparseMatrixSingle::LoadDenseMatrix on the input, from the first row and column and from
// an offset the input's length chooses.
#include "FuzzSupport.h"

#include "engine/SparseMatrixSingle.h"

using namespace quillmap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::WriteScratch("dense.txt", fuzz::AsText(data, size));
    SparseMatrixSingle m;
    if (m.LoadDenseMatrix(path)) (void)m.GetDenseMatrix();
    SparseMatrixSingle offset;
    offset.LoadDenseMatrix(path, 1 + static_cast<int32_t>(size % 3), 1 + static_cast<int32_t>(size % 5));
    return 0;
}
