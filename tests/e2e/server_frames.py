#!/usr/bin/python3
# Broken frames against the command server, one connection each: prints a
# JSON object of the close code the server answered with, per case.
import asyncio
import json
import struct
import sys

from autobahn.asyncio.websocket import WebSocketClientFactory, WebSocketClientProtocol

CASES = {
    'reserved bits': dict(opcode=1, payload=b'hello', rsv=4),
    'reserved data opcode': dict(opcode=3, payload=b'hello'),
    'reserved control opcode': dict(opcode=11, payload=b''),
    'fragmented ping': dict(opcode=9, payload=b'p', fin=False),
    '126-byte ping': dict(opcode=9, payload=b'p' * 126),
    'continuation without a start': dict(opcode=0, payload=b'hello'),
    'invalid UTF-8 text': dict(opcode=1, payload=b'\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5\xed\xa0\x80'),
    'bad close code': dict(opcode=8, payload=struct.pack('!H', 1004)),
    'close reason not UTF-8': dict(opcode=8, payload=struct.pack('!H', 1000) + b'\xce\xba\xe1\xbd\xb9\xed\xa0\x80'),
    'close reason in UTF-8': dict(opcode=8, payload=struct.pack('!H', 1000) + '\u03ba\u1f79\u03c3\u03bc\u03b5'.encode()),
    'unmasked client frame': dict(opcode=1, payload=b'hello', unmasked=True),
}


def make_protocol(frame, done):
    class Broken(WebSocketClientProtocol):
        greeted = False

        def onMessage(self, payload, isBinary):
            if self.greeted:
                return
            self.greeted = True
            f = dict(frame)
            unmasked = f.pop('unmasked', False)
            if unmasked:
                self.maskClientFrames = False
            self.sendFrame(**f)
            self.maskClientFrames = True

        def onClose(self, wasClean, code, reason):
            if not done.done():
                done.set_result(code)

    return Broken


async def run_case(port, frame):
    loop = asyncio.get_running_loop()
    done = loop.create_future()
    factory = WebSocketClientFactory(f'ws://127.0.0.1:{port}')
    factory.protocol = make_protocol(frame, done)
    transport, _ = await loop.create_connection(factory, '127.0.0.1', port)
    try:
        return await asyncio.wait_for(done, 10)
    except asyncio.TimeoutError:
        return 'no close within 10 s'
    finally:
        transport.close()


async def main(port):
    out = {}
    for name, frame in CASES.items():
        out[name] = await run_case(port, frame)
    print(json.dumps(out))


asyncio.run(main(int(sys.argv[1])))
