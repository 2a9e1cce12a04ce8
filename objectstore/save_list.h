// The save bookkeeping list: an object list that collects the changes of
// another list for saving and takes the server's answers back.
#pragma once

#include "objectstore/universal_list.h"

namespace velta::store {

class TUniversalSaveList : public TUniversalList {
 public:
  using TUniversalList::TUniversalList;
};

}  // namespace velta::store
