import ezdxf,sys
d=ezdxf.readfile(sys.argv[1])
o=open(sys.argv[2],'w')
for e in d.modelspace():
  t=e.dxftype()
  if t=='TEXT': o.write('TEXT %s %.2f %.2f %.2f\n'%(e.dxf.text,e.dxf.rotation,e.dxf.insert[0],e.dxf.insert[1]))
  elif t=='POLYLINE': o.write('POLYLINE %d '%len(e.vertices)+' '.join('%.2f,%.2f'%(v.dxf.location[0],v.dxf.location[1]) for v in e.vertices)+'\n')
  else: o.write(t+'\n')
