#!/usr/bin/env python3
# The fit of the fluorapatite (002) doublet of FAP.XRA that the mouse-fit
# session checks curvidex against, written apart from it: the points of
# 25.56 .. 26.20, a straight background between the ends, a K-alpha1 /
# K-alpha2 pair of pseudo-Voigt lines (ratio 0.5, Bragg's law with
# lambda 1.540560 / 1.544390, one FWHM and mixing for both) weighted by
# 1 / counts, Levenberg-Marquardt with a forward-difference Jacobian.
# Prints, with the intensity the total of both lines (True) or of
# K-alpha1 alone (False): the values (b1, b2, position, intensity, FWHM,
# eta), their standard deviations scaled by chi2, chi2 and the point count.
import math
import os
v=[]
for l in open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'FAP.XRA')).read().splitlines()[2:]:
    v += [float(t) for t in l.split()]
pts=[(15+0.02*i,v[i]) for i in range(len(v)) if 25.559<15+0.02*i<26.201]
l1,l2,r=1.540560,1.544390,0.5
ln2=math.log(2)
def pv(t,x0,H,eta):
    u=(t-x0)/H
    return eta*2/(math.pi*H)/(1+4*u*u)+(1-eta)*2*math.sqrt(ln2/math.pi)/H*math.exp(-4*ln2*u*u)
def model(p,t,total):
    b1,b2,x1,I,H,eta=p
    x2=2*math.degrees(math.asin(l2/l1*math.sin(math.radians(x1/2))))
    xa,xb=pts[0][0],pts[-1][0]
    s=I/(1+r) if total else I
    return b1+(b2-b1)*(t-xa)/(xb-xa)+s*(pv(t,x1,H,eta)+r*pv(t,x2,H,eta))
def solve(A,b):
    n=len(b); M=[row[:]+[b[i]] for i,row in enumerate(A)]
    for c in range(n):
        piv=max(range(c,n),key=lambda i:abs(M[i][c])); M[c],M[piv]=M[piv],M[c]
        for i in range(n):
            if i!=c:
                f=M[i][c]/M[c][c]
                for j in range(c,n+1): M[i][j]-=f*M[c][j]
    return [M[i][n]/M[i][i] for i in range(n)]
def inv(A):
    n=len(A); return [list(c) for c in zip(*[solve(A,[1.0 if i==j else 0.0 for i in range(n)]) for j in range(n)])]
def fit(total):
    p=[400,200,25.80,1000,0.08,0.5]; lam=1e-3
    def res(p): return [(y-model(p,t,total))/math.sqrt(y) for t,y in pts]
    def cost(p): return sum(e*e for e in res(p))
    c=cost(p)
    for it in range(500):
        r0=res(p); J=[]
        for k in range(6):
            h=1e-7*max(abs(p[k]),1e-3); q=p[:]; q[k]+=h
            J.append([(a-b)/h for a,b in zip(res(q),r0)])
        A=[[sum(J[i][m]*J[j][m] for m in range(len(pts))) for j in range(6)] for i in range(6)]
        g=[-sum(J[i][m]*r0[m] for m in range(len(pts))) for i in range(6)]
        while True:
            B=[[A[i][j]*(1+lam if i==j else 1) for j in range(6)] for i in range(6)]
            d=solve(B,g); q=[a+b for a,b in zip(p,d)]; cq=cost(q)
            if cq<c: p,lam=q,lam/10; break
            lam*=10
            if lam>1e12: break
        if abs(c-cq)<1e-13*c or lam>1e12: c=min(c,cq); break
        c=cq
    n=len(pts); chi2=c/(n-6)
    cov=inv(A)
    return p,[math.sqrt(cov[i][i]*chi2) for i in range(6)],chi2,n
for total in (True,False): print(total, fit(total))
