// Lumivendo-e: the checkout program of a store's cash register.
#include <iostream>

int main() {
  std::cout << "Lumivendo-e\n";
  return 0;
}
