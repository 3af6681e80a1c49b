// The owned lists of the NF-e model: the frame's list shared by every document family.
#pragma once

#include "edoc/frame/TOwnedCollection.h"

namespace edoc::nfe {

template <class TItem>
using TOwnedCollection = edoc::frame::TOwnedCollection<TItem>;

}  // namespace edoc::nfe
