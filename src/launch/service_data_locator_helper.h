#pragma once

#include "engine/scene/component.h"

namespace zembrel::launch {

// Fills the service registry with the save record and the scene's services. A service that the scene lacks is
// registered as none.
class ServiceDataLocatorHelper : public Component {
 public:
  static void Describe(Fields<ServiceDataLocatorHelper>& f);

  void RegisterServiceAndData();

 private:
  void AdInit();

  Ref<Object> mainUIStake;
  Ref<Object> serviceRoot;  // The others are components on or below this object.
};

}  // namespace zembrel::launch
