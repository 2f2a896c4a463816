#pragma once

#include <cstdint>

#include "engine/TThreadExecutor.h"
#include "mpi/TRemoteRanks.h"

// Rank 0's executor: its own worker threads and the worker ranks, each TWork going where there
// is the most free room, so that faster nodes take more.
class TMpiExecutor final : public TWorkExecutor {
 public:
  TMpiExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel, int32_t kst,
               int32_t iterations, int32_t threads,
               const TEngineOptions::TThreadStarter& startThread, TRemoteRanks& remote);

  int32_t Capacity() const override { return Local.Capacity() + Remote.Capacity(); }
  void Submit(const TWork& work) override;
  TWorkDone Receive() override;

 private:
  TThreadExecutor Local;
  TRemoteRanks& Remote;
  int32_t LocalOutstanding = 0;
};
