#!/usr/bin/python3
"""A pymodbus 3.0 Modbus TCP server for pymodbus_tcp_server_test.

Holding register r of every unit holds 1000 + r (r = 0 .. 511, addresses as sent, no offset). Coil c is
mirrored in holding register 400 + c, so that a coil write can be read back with function 3.

Unit 17 answers as a plain server. The other served units have pymodbus's own reply altered on its way
out, through the server's response hook, so that each shows one fault a gateway can have:
  18  the reply carries unit id 19
  20  the reply carries another transaction id
  21  a register write echoes the value + 1
  22  a register read answers one register fewer than asked
  23  the reply carries protocol id 1
  24  the reply goes out DELAY seconds late (--delay)
  25  a register read is answered with function 4 (input registers)
  26  a register read answers one register more than asked
Any other unit is not served: by default pymodbus drops its requests; with --answer-missing it answers
them with exception 11 (gateway target device failed to respond).

Once listening, the port is written to the --ready file.
"""
import argparse
import asyncio
import os
import sys
import time

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.register_read_message import ReadHoldingRegistersResponse, ReadInputRegistersResponse
from pymodbus.register_write_message import WriteSingleRegisterResponse
from pymodbus.server import StartAsyncTcpServer

REGISTERS = 512
COIL_MIRROR = 400


class MirroredCoils(ModbusSequentialDataBlock):
    """Coils whose writes also land in holding register COIL_MIRROR + c."""

    def __init__(self, registers):
        super().__init__(0, [False] * 64)
        self.registers = registers

    def setValues(self, address, values):  # pylint: disable=invalid-name
        super().setValues(address, values)
        for i, value in enumerate(values):
            self.registers.setValues(COIL_MIRROR + address + i, [1 if value else 0])


def unit_context():
    registers = ModbusSequentialDataBlock(0, [1000 + r for r in range(REGISTERS)])
    return ModbusSlaveContext(hr=registers, co=MirroredCoils(registers), zero_mode=True)


def alter(delay):
    def manipulate(response):
        unit = response.unit_id
        if unit == 18:
            response.unit_id = 19
        elif unit == 20:
            response.transaction_id ^= 0x5A5A
        elif unit == 21 and isinstance(response, WriteSingleRegisterResponse):
            response.value = (response.value + 1) & 0xFFFF
        elif unit == 22 and isinstance(response, ReadHoldingRegistersResponse):
            response.registers = response.registers[:-1]
        elif unit == 23:
            response.protocol_id = 1
        elif unit == 24:
            time.sleep(delay)  # holds the whole server, as a slow gateway does
        elif unit == 25 and isinstance(response, ReadHoldingRegistersResponse):
            other = ReadInputRegistersResponse(response.registers)
            other.transaction_id = response.transaction_id
            other.unit_id = response.unit_id
            response = other
        elif unit == 26 and isinstance(response, ReadHoldingRegistersResponse):
            response.registers = response.registers + [0x7777]
        return response, False

    return manipulate


async def serve(args):
    units = {unit: unit_context() for unit in (17, 18, 20, 21, 22, 23, 24, 25, 26)}
    if args.answer_missing:
        # With unit 0 among the served ones every request passes pymodbus's framer, and a unit without a
        # context reaches the point where the server answers for it.
        units[0] = unit_context()
    server = await StartAsyncTcpServer(
        context=ModbusServerContext(slaves=units, single=False),
        address=("127.0.0.1", args.port),
        defer_start=True,
        allow_reuse_address=True,
        ignore_missing_slaves=False,
        response_manipulator=alter(args.delay),
    )
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    partial = args.ready + ".part"
    with open(partial, "w", encoding="ascii") as out:
        out.write(f"{port}\n")
    os.replace(partial, args.ready)
    await task


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    parser.add_argument("--ready", required=True, help="file the listening port is written to")
    parser.add_argument("--delay", type=float, default=0.5, help="seconds unit 24's replies are late")
    parser.add_argument("--answer-missing", action="store_true")
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
